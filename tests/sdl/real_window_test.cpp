// The SDL platform in a real X window (Xvfb), driven from outside by xdotool the way a user
// drives it: the window's size and title, keys held and typed, the pointer, the close button,
// and the pixels on the screen.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include "platform/sdl/file_dialogs.h"
#include "tests/sdl/window_test_support.h"

namespace melo::test {
namespace {

std::string describe(const std::string& key) {
    std::string text;
    for (unsigned char c : key) text += " " + std::to_string(c);
    return text.empty() ? "(none)" : text;
}

class RealWindow : public testing::Test {
protected:
    void SetUp() override {
        platform_ = sharedWindow();
        if (!platform_) GTEST_FAIL() << "needs an X display: run it through tests/sdl/run_window_test.sh";
        id_ = sharedWindowId();
        ASSERT_NE(id_, "0") << "not an X11 window";
        // Give the window the keyboard and the pointer, and start with an empty buffer.
        xdotool({"mousemove", "--window", id_, "475", "352"});
        waitUntil(*platform_, [&] { return platform_->pointer().x == 475; });
        platform_->sleepMs(20);
        while (!platform_->readKey().empty()) {
        }
    }

    // The next key in the buffer, waiting for it to arrive.
    std::string nextKey() {
        std::string key;
        waitUntil(*platform_, [&] { return !(key = platform_->readKey()).empty(); });
        return key;
    }

    SdlPlatform* platform_ = nullptr;
    std::string id_;
};

TEST_F(RealWindow, IsFixedAt950By704AndCarriesTheTitle) {
    const std::string title = "melodraxium Fenstertest Übung";
    platform_->setWindowTitle(title);
    platform_->sleepMs(20);
    const ToolResult found = runTool({"xdotool", "search", "--name", "^melodraxium Fenstertest"});
    EXPECT_EQ(found.output, id_ + "\n");
    EXPECT_EQ(runTool({"xdotool", "getwindowname", id_}).output, title + "\n");
    const auto size = geometry(id_);
    EXPECT_EQ(size.at("WIDTH"), 950);
    EXPECT_EQ(size.at("HEIGHT"), 704);
    platform_->setWindowTitle("melodraxium window test");
}

TEST_F(RealWindow, HeldKeysShowTheirScanCodesUntilReleased) {
    const std::pair<const char*, int> keys[] = {
        {"F5", 63}, {"Shift_L", 42}, {"Shift_R", 54}, {"Control_L", 29}, {"Control_R", 29},
        {"Escape", 1}, {"Up", 72}, {"f", 33}, {"space", 57}};
    for (const auto& [name, code] : keys) {
        SCOPED_TRACE(name);
        const int scanCode = code;  // a copy: lambdas may not capture structured bindings (clang)
        xdotool({"keydown", name});
        EXPECT_TRUE(waitUntil(*platform_, [&] { return platform_->keyHeld(scanCode); }));
        xdotool({"keyup", name});
        EXPECT_TRUE(waitUntil(*platform_, [&] { return !platform_->keyHeld(scanCode); }));
    }
}

TEST_F(RealWindow, TypedKeysArriveInTheBufferEncoding) {
    using namespace std::string_literals;
    const std::pair<const char*, std::string> keys[] = {
        {"a", "a"},
        {"shift+a", "A"},
        {"Return", "\r"},
        {"Escape", "\x1b"},
        {"BackSpace", "\b"},
        {"Tab", "\t"},
        {"F1", "\0\x3b"s},
        {"F10", "\0\x44"s},
        {"F12", "\0\x86"s},
        {"Left", "\0\x4b"s},
        {"Delete", "\0\x53"s},
        {"ctrl+a", "\x01"},
        {"ctrl+space", " "},
    };
    for (const auto& [name, entry] : keys) {
        xdotool({"key", name});
        EXPECT_EQ(describe(nextKey()), describe(entry)) << name;
    }
    EXPECT_FALSE(platform_->keyAvailable());
}

TEST_F(RealWindow, TypedUmlautsArriveInCodePage437) {
    // Characters off the US layout need a layout that has them; xdotool's trick of mapping a
    // spare key for a moment races with the window reading the mapping.
    if (runTool({"setxkbmap", "de"}).exitCode != 0) GTEST_SKIP() << "setxkbmap is missing";
    platform_->sleepMs(50);
    const std::pair<const char*, std::string> keys[] = {
        {"adiaeresis", "\x84"}, {"Odiaeresis", "\x99"}, {"ssharp", "\xe1"}, {"z", "z"}};
    for (const auto& [name, entry] : keys) {
        xdotool({"key", name});
        EXPECT_EQ(describe(nextKey()), describe(entry)) << name;
    }
    runTool({"setxkbmap", "us"});
    platform_->sleepMs(50);
}

TEST_F(RealWindow, AFullBufferKeepsTheSixteenNewestKeys) {
    xdotool({"type", "--delay", "2", "abcdefghijklmnopqrst"});
    platform_->sleepMs(300);
    std::string typed;
    for (std::string key; !(key = platform_->readKey()).empty();) typed += key;
    EXPECT_EQ(typed, "efghijklmnopqrst");
}

TEST_F(RealWindow, PointerReportsPositionButtonsAndWheel) {
    xdotool({"mousemove", "--window", id_, "100", "200"});
    EXPECT_TRUE(waitUntil(*platform_, [&] {
        const PointerState p = platform_->pointer();
        return p.x == 100 && p.y == 200;
    }));

    const std::pair<const char*, int> buttons[] = {{"1", kLeftButton}, {"3", kRightButton}};
    for (const auto& [button, buttonBit] : buttons) {
        SCOPED_TRACE(button);
        const int bit = buttonBit;  // a copy for the lambdas
        xdotool({"mousedown", button});
        EXPECT_TRUE(waitUntil(*platform_, [&] { return platform_->pointer().buttons == bit; }));
        platform_->sleepMs(30);
        EXPECT_EQ(platform_->pointer().buttons, bit) << "while held";
        xdotool({"mouseup", button});
        EXPECT_TRUE(waitUntil(*platform_, [&] { return platform_->pointer().buttons == 0; }));
    }

    // A click pressed and released between two looks shows in every look up to the next sleep.
    xdotool({"click", "1"});
    platform_->sleepMs(100);
    EXPECT_EQ(platform_->pointer().buttons, kLeftButton);
    EXPECT_EQ(platform_->pointer().buttons, kLeftButton);
    platform_->sleepMs(1);
    EXPECT_EQ(platform_->pointer().buttons, 0);

    const int wheel = platform_->pointer().wheel;
    xdotool({"click", "5"});  // a notch towards the user
    EXPECT_TRUE(waitUntil(*platform_, [&] { return platform_->pointer().wheel == wheel + 1; }));
    xdotool({"click", "4"});
    EXPECT_TRUE(waitUntil(*platform_, [&] { return platform_->pointer().wheel == wheel; }));
}

TEST_F(RealWindow, PointerOutsideTheWindowReadsMinusOneAndCanBeMovedBackIn) {
    const auto window = geometry(id_);
    xdotool({"mousemove", std::to_string(window.at("X") + 960), std::to_string(window.at("Y") + 20)});
    EXPECT_TRUE(waitUntil(*platform_, [&] { return platform_->pointer().x == -1; }));

    platform_->movePointer(300, 400);
    EXPECT_TRUE(waitUntil(*platform_, [&] {
        const PointerState p = platform_->pointer();
        return p.x == 300 && p.y == 400;
    }));
    const auto screen = shellValues(runTool({"xdotool", "getmouselocation", "--shell"}).output);
    EXPECT_EQ(screen.at("X"), window.at("X") + 300);
    EXPECT_EQ(screen.at("Y"), window.at("Y") + 400);

    for (SystemCursor cursor : {SystemCursor::Crosshair, SystemCursor::Hand, SystemCursor::Wait,
                                SystemCursor::NoEntry, SystemCursor::Arrow})
        platform_->setCursor(cursor);
}

TEST_F(RealWindow, TheCloseButtonArrivesAsTheCloseKey) {
    const std::string tool = MELODRAXIUM_CLOSE_TOOL;
    if (tool.empty()) GTEST_SKIP() << "x11_close_window was not built (no X11 development files)";
    ASSERT_EQ(runTool({tool, id_}).exitCode, 0);
    EXPECT_EQ(describe(nextKey()), describe(kCloseKey));
    // Only a key: the window stays open.
    EXPECT_EQ(geometry(id_).at("WIDTH"), 950);
}

TEST_F(RealWindow, TheScreenShowsTheCanvasThroughThePaletteAndNothingWhileLocked) {
    if (sdl::findOnPath("import").empty()) GTEST_SKIP() << "needs ImageMagick's import for screenshots";
    TempFolder folder;
    Canvas& canvas = platform_->canvas();
    const int entries[][4] = {{200, 63, 0, 0}, {201, 0, 42, 21}, {202, 13, 27, 63}, {203, 1, 2, 3}};
    for (const auto& e : entries) canvas.setPaletteEntry(e[0], e[1], e[2], e[3]);
    canvas.fillBox(0, 0, 949, 703, 203);
    for (int i = 0; i < 3; ++i) canvas.fillBox(100 + 200 * i, 100, 199 + 200 * i, 199, 200 + i);
    canvas.setPixel(949, 703, 200);
    platform_->sleepMs(30);

    const auto expectShown = [&](const std::vector<std::pair<int, int>>& pixels) {
        const Screenshot shot = screenshot(id_, folder);
        ASSERT_EQ(shot.width, 950);
        ASSERT_EQ(shot.height, 704);
        for (const auto& [x, y] : pixels)
            EXPECT_EQ(shot.at(x, y), canvas.paletteEntry(canvas.getPixel(x, y))) << x << "," << y;
    };
    expectShown({{150, 150}, {350, 150}, {550, 150}, {100, 100}, {599, 199}, {50, 50}, {949, 703}});

    // Locked: drawing and palette changes stay off the screen until the unlock.
    const Rgb before = canvas.paletteEntry(200);
    canvas.lockScreen();
    canvas.fillBox(100, 300, 199, 399, 201);
    canvas.setPaletteEntry(200, 20, 40, 60);
    platform_->sleepMs(50);
    platform_->present();
    {
        const Screenshot shot = screenshot(id_, folder);
        ASSERT_EQ(shot.width, 950);
        EXPECT_EQ(shot.at(150, 350), canvas.paletteEntry(203));
        EXPECT_EQ(shot.at(150, 150), before);
    }
    canvas.unlockScreen();
    expectShown({{150, 350}, {150, 150}});

    // A palette change alone is shown by the next sleep.
    canvas.setPaletteEntry(202, 63, 63, 0);
    platform_->sleepMs(30);
    expectShown({{550, 150}});
}

// The real program, started as its own process: its window, and the close button on the
// start screen ending it with exit code 0.
TEST(RealProgram, OpensItsWindowAndEndsWithCodeZeroOnClose) {
    const std::string tool = MELODRAXIUM_CLOSE_TOOL;
    if (tool.empty()) GTEST_SKIP() << "x11_close_window was not built (no X11 development files)";
    ASSERT_TRUE(std::getenv("DISPLAY")) << "needs an X display: run it through tests/sdl/run_window_test.sh";
    ProgramRun program;
    ASSERT_TRUE(program.started());

    // Found by its process, since the program retitles its window as it starts up
    // (" M E L O D R A X I U M", then with its version).
    const std::string id = program.findWindow();
    ASSERT_FALSE(id.empty()) << "the program's window did not appear";
    std::string title = runTool({"xdotool", "getwindowname", id}).output;
    std::erase(title, ' ');
    EXPECT_EQ(title.substr(0, 11), "MELODRAXIUM");
    const auto size = geometry(id);
    EXPECT_EQ(size.at("WIDTH"), 950);
    EXPECT_EQ(size.at("HEIGHT"), 704);
    EXPECT_EQ(runTool({tool, id}).exitCode, 0);
    const std::optional<int> status = program.waitForEnd(5000);
    ASSERT_TRUE(status) << "the program did not end within 5 s of the close button";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace melo::test
