// The file dialog drawn in the window, driven by scripted keys and clicks on a stand-in
// platform (it uses nothing but the Platform interface).
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "platform/canvas.h"
#include "platform/sdl/drawn_file_dialog.h"
#include "tests/sdl/window_test_support.h"

namespace melo::sdl {
namespace {

using namespace drawn_dialog;
using namespace std::string_literals;

// Each sleep applies the next scripted step: a typed key or a new pointer state. When the
// script runs out it types Esc, so a dialog that fails to finish still returns.
class ScriptedPlatform : public Platform {
public:
    void key(const std::string& k) { steps_.push_back({k, std::nullopt}); }
    void type(const std::string& text) {
        for (char c : text) key(std::string(1, c));
    }
    void click(int x, int y) {
        steps_.push_back({"", PointerState{x, y, kLeftButton, wheel_}});
        steps_.push_back({"", PointerState{x, y, 0, wheel_}});
    }
    int dialogPixelWhileOpen = -1;  // a pixel inside the dialog, seen during the first sleep

    double clock() override { return now_; }
    void sleepMs(int ms) override {
        now_ += ms / 1000.0;
        if (dialogPixelWhileOpen < 0) dialogPixelWhileOpen = canvas_.getPixel(kLeft + 3, kBottom - 3);
        if (steps_.empty()) {
            keys_.push_back("\x1b");
            return;
        }
        const Step step = steps_.front();
        steps_.pop_front();
        if (!step.key.empty()) keys_.push_back(step.key);
        if (step.pointer) pointer_ = *step.pointer;
    }
    std::int64_t wallClockSeconds() override { return 0; }
    double random() override { return 0.0; }
    void seedRandom(double) override {}
    PointerState pointer() override { return pointer_; }
    void movePointer(int x, int y) override {
        pointer_.x = x;
        pointer_.y = y;
    }
    bool keyHeld(int) override { return false; }
    std::string readKey() override {
        if (keys_.empty()) return "";
        std::string k = keys_.front();
        keys_.pop_front();
        return k;
    }
    bool keyAvailable() override { return !keys_.empty(); }
    void setCursor(SystemCursor) override {}
    void setWindowTitle(const std::string&) override {}
    void present() override {}
    int audioOpen(const std::string&, LinkPolicy) override { return 1; }
    double audioLengthMs() override { return 0; }
    void audioPlay() override {}
    double audioPositionMs() override { return 0; }
    void audioStop() override {}
    void audioClose() override {}
    std::string fileDialog(const FileDialogRequest&) override { return ""; }
    std::uint32_t availableMemoryBytes() override { return 0; }
    std::optional<std::string> environment(const std::string&) override { return std::nullopt; }
    std::string programFolder() override { return "/"; }
    std::string configFolder() override { return "/"; }
    Canvas& canvas() override { return canvas_; }

private:
    struct Step {
        std::string key;
        std::optional<PointerState> pointer;
    };
    std::deque<Step> steps_;
    std::deque<std::string> keys_;
    PointerState pointer_{400, 10, 0, 0};
    int wheel_ = 0;
    double now_ = 0.0;
    Canvas canvas_;
};

const std::string kUp = "\0\x48"s, kDown = "\0\x50"s, kEnd = "\0\x4f"s;

// A folder with: sub/ (inner.Wav), Alpha/, a.wav, B.WAV, notes.txt, .hidden.wav.
class DrawnDialog : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directory(folder_.file("sub"));
        std::filesystem::create_directory(folder_.file("Alpha"));
        for (const char* name : {"a.wav", "B.WAV", "notes.txt", ".hidden.wav", "sub/inner.Wav"})
            folder_.write(name, "RIFF");
    }
    DrawnDialogResult run(bool save) {
        return runDrawnFileDialog(platform_, {save, "Datei wählen", "WAV-Audio", "*.WAV", folder_.path()});
    }
    // The middle of the list row showing entry `index` (the list starts at its top).
    static std::pair<int, int> row(int index) { return {400, rowTop(index) + 4}; }

    test::TempFolder folder_;
    ScriptedPlatform platform_;
};

TEST_F(DrawnDialog, ListsTheParentAndFoldersThenWavFilesInAnyCase) {
    const std::vector<DialogEntry> expected = {
        {"..", true}, {"Alpha", true}, {"sub", true}, {"a.wav", false}, {"B.WAV", false}};
    EXPECT_EQ(listDialogFolder(folder_.path(), "*.WAV"), expected);
    for (const DialogEntry& entry : listDialogFolder("/", "*.WAV"))
        EXPECT_NE(entry.name, "..") << "no parent at the root";

    const std::tuple<const char*, const char*, bool> globs[] = {
        {"take.wav", "*.WAV", true}, {"TAKE.Wav", "*.wav", true}, {".wav", "*.WAV", true},
        {"take.wave", "*.WAV", false}, {"wav", "*.WAV", false}, {"a1b", "a?b", true},
        {"anything", "", true}, {"x.wav.txt", "*.WAV", false}};
    for (const auto& [name, pattern, matches] : globs)
        EXPECT_EQ(matchesIgnoringCase(name, pattern), matches) << name << " " << pattern;
}

TEST_F(DrawnDialog, KeyboardEntersAFolderAndPicksAFileThenTheWindowIsRestored) {
    Canvas& canvas = platform_.canvas();
    canvas.fillBox(100, 100, 800, 600, 42);
    const std::vector<std::uint8_t> before(canvas.pixels(), canvas.pixels() + Canvas::kWidth * Canvas::kHeight);

    for (const std::string& k : {kDown, kDown, kDown, kDown, kUp, "\r"s, kEnd, "\r"s}) platform_.key(k);
    const DrawnDialogResult result = run(false);
    EXPECT_EQ(result.path, folder_.file("sub/inner.Wav"));
    EXPECT_FALSE(result.closeRequested);

    EXPECT_EQ(platform_.dialogPixelWhileOpen, 7) << "the dialog was drawn";
    EXPECT_TRUE(std::equal(before.begin(), before.end(), canvas.pixels())) << "the window was restored";
}

TEST_F(DrawnDialog, SavingOverAnExistingFileAsksFirst) {
    // No to the question, then a new name: saved without asking.
    platform_.type("a.wav\rn");
    for (int i = 0; i < 5; ++i) platform_.key("\b");
    platform_.type("neu.wav\r");
    EXPECT_EQ(run(true).path, folder_.file("neu.wav"));

    // Yes to the question.
    platform_.type("B.WAV\rj");
    EXPECT_EQ(run(true).path, folder_.file("B.WAV"));

    // A typed folder name is entered; a name typed after a selection replaces it.
    platform_.type("sub\r");
    platform_.key(kEnd);
    platform_.type("take 2.wav\r");
    EXPECT_EQ(run(true).path, folder_.file("sub/take 2.wav"));
}

TEST_F(DrawnDialog, OpeningAMissingFileStaysOpenAndEscOrCloseCancel) {
    platform_.type("missing.wav\r");  // stays open; the script then ends with Esc
    DrawnDialogResult result = run(false);
    EXPECT_EQ(result.path, "");
    EXPECT_FALSE(result.closeRequested);

    platform_.key(kCloseKey);
    result = run(false);
    EXPECT_EQ(result.path, "");
    EXPECT_TRUE(result.closeRequested);
}

TEST_F(DrawnDialog, ClicksSelectAndAcceptDoubleClicksEnter) {
    // Entries: .. Alpha sub a.wav B.WAV
    auto [x, y] = row(3);
    platform_.click(x, y);
    platform_.click((kOkLeft + kOkRight) / 2, (kButtonTop + kButtonBottom) / 2);
    EXPECT_EQ(run(false).path, folder_.file("a.wav"));

    std::tie(x, y) = row(2);
    platform_.click(x, y);
    platform_.click(x, y);  // into sub: .. inner.Wav
    std::tie(x, y) = row(1);
    platform_.click(x, y);
    platform_.click(x, y);
    EXPECT_EQ(run(false).path, folder_.file("sub/inner.Wav"));

    platform_.click((kCancelLeft + kCancelRight) / 2, (kButtonTop + kButtonBottom) / 2);
    platform_.type("a.wav\r");  // never reached: the dialog is gone
    EXPECT_EQ(run(false).path, "");
}

}  // namespace
}  // namespace melo::sdl
