// The window at a whole scale in a real window: the default on a 1280 x 1024 screen (the one the
// window tests run on) is 950 x 704 and on a 2560 x 1600 screen (a second virtual display of
// that size) 1900 x 1408; `--scale 2` shows exactly the picture of scale 1 with every pixel a
// 2 x 2 square, clicks at the enlarged places act as at scale 1, and F11 steps back to 1 and
// keeps that in the settings file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <thread>

#include "display/buttons.h"
#include "display/palette.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/file_dialogs.h"
#include "state/app_state.h"
#include "tests/sdl/window_test_support.h"

namespace melo::test {
namespace {

constexpr Rgb kStartGrey{170, 170, 170};  // the start screen's ground
constexpr Rgb kPaper{226, 226, 226};      // the pages and the top strip
constexpr Rgb kPanel{194, 182, 182};      // the right-hand panel

// A virtual display of its own, of one screen of `width` x `height`, for as long as it lives.
class VirtualDisplay {
public:
    VirtualDisplay(int width, int height) {
        int ends[2];
        if (pipe(ends) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        std::vector<std::string> args = {"Xvfb", "-displayfd", std::to_string(ends[1]), "-nolisten", "tcp", "-screen", "0", screen};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        // The server writes its display number once it takes connections.
        char buffer[32];
        std::string number;
        for (ssize_t n; pid_ > 0 && (n = read(ends[0], buffer, sizeof buffer)) > 0;) {
            number.append(buffer, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) break;
        }
        close(ends[0]);
        if (const std::size_t end = number.find('\n'); end != std::string::npos)
            name_ = ":" + number.substr(0, end);
    }
    ~VirtualDisplay() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    const std::string& name() const { return name_; }  // "" when it did not start

private:
    pid_t pid_ = -1;
    std::string name_;
};

// Takes screenshots of `width` x `height` until `wrong` finds nothing wrong; "" then, else what
// it found last (after `timeoutMs`, or when the program has ended). `shown` gets the last one.
std::string waitForShot(ProgramRun& program, const std::string& window, const TempFolder& folder, int width,
                        int height, const std::function<std::string(const Screenshot&)>& wrong,
                        Screenshot* shown = nullptr, int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (!program.running()) return "the program has ended";
        Screenshot shot = screenshot(window, folder);
        std::string found = shot.width == width && shot.height == height
                                ? wrong(shot)
                                : "a screenshot of " + std::to_string(shot.width) + " x " + std::to_string(shot.height);
        if (shown) *shown = std::move(shot);
        if (found.empty() || std::chrono::steady_clock::now() > end) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Checks canvas pixels of a picture at `scale`: each at its square's top left corner.
std::string pixelsAre(const Screenshot& shot, int scale, const std::vector<std::pair<int, int>>& pixels, Rgb colour) {
    for (const auto& [x, y] : pixels)
        if (shot.at(x * scale, y * scale) != colour)
            return testing::PrintToString(shot.at(x * scale, y * scale)) + " at " + std::to_string(x) + "," +
                   std::to_string(y);
    return "";
}

std::string startScreen(const Screenshot& shot, int scale) {
    return pixelsAre(shot, scale, {{5, 5}, {945, 700}}, kStartGrey);
}

// The first welcome page: its paper (frame x 60..770, y 50..649) with a rule at y 142.
std::string firstWelcomePage(const Screenshot& shot, int scale) {
    if (std::string wrong = pixelsAre(shot, scale, {{61, 51}, {769, 648}, {70, 130}}, kPaper); !wrong.empty())
        return wrong;
    for (int x = 70; x <= 760; ++x)
        if (shot.at(x * scale, 142 * scale) != kPaper) return "";
    return "no rule at y 142";
}

std::string mainScreen(const Screenshot& shot, int scale) {
    if (std::string wrong = pixelsAre(shot, scale, {{5, 5}}, kPaper); !wrong.empty()) return wrong;
    if (std::string wrong = pixelsAre(shot, scale, {{945, 700}}, kPanel); !wrong.empty()) return wrong;
    return shot.at(41 * scale, 56 * scale) == kPaper ? "a page still shows" : "";
}

// How many canvas pixels of the KALIB button's face (x 848..933, y 650..668) differ from the face
// the program draws for `hz`, each canvas pixel read as the whole square it is shown as.
std::string kalibShows(const Screenshot& shot, int scale, int hz) {
    HeadlessPlatform platform;
    AppState app(platform);
    loadVgaPalette(app.canvas);
    loadColourRamps(app.canvas);
    app.settings.calibrationHz = static_cast<std::int16_t>(hz);
    drawButton(app, Button::Kalib);
    long off = 0;
    for (int y = 650 * scale; y < 669 * scale; ++y)
        for (int x = 848 * scale; x < 934 * scale; ++x)
            off += shot.at(x, y) != app.canvas.palette()[app.canvas.getPixel(x / scale, y / scale)];
    return off == 0 ? "" : std::to_string(off) + " screen pixels of KALIB differ from " + std::to_string(hz);
}

// Puts the pointer over the window (without a window manager the keys go to the window under it).
void pointAt(const std::string& id, int x, int y) {
    xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(y)});
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (std::to_string(shellValues(runTool({"xdotool", "getmouselocation", "--shell"}).output)["WINDOW"]) == id)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ADD_FAILURE() << "the pointer is not over the program's window";
}

std::pair<int, int> windowSize(const std::string& id) {
    const std::map<std::string, int> g = geometry(id);
    return {g.contains("WIDTH") ? g.at("WIDTH") : -1, g.contains("HEIGHT") ? g.at("HEIGHT") : -1};
}

TEST(ScaledWindow, ShowsTheSamePictureInWholeSquaresAndMapsThePointerBack) {
    const std::string closeTool = MELODRAXIUM_CLOSE_TOOL;
    if (closeTool.empty()) GTEST_SKIP() << "x11_close_window was not built (no X11 development files)";
    if (sdl::findOnPath("import").empty()) GTEST_SKIP() << "needs ImageMagick's import for screenshots";
    if (sdl::findOnPath("Xvfb").empty()) GTEST_SKIP() << "needs Xvfb for a second, larger display";
    ASSERT_TRUE(std::getenv("DISPLAY")) << "needs an X display: run it through tests/sdl/run_window_test.sh";

    TempFolder folder;
    std::filesystem::create_directory(folder.file("tmp"));
    // 16 seconds of a held tone, as in the start-up test, so the footprint figures compare.
    folder.write("take.wav", wavFile(1, 1, 44100, 16, heldTone(16 * 44100)));
    const DialogStub dialog = writeDialogStub(folder, folder.file("take.wav") + "\n", 0);
    // Every run a first run: its own, empty settings folder.
    int runs = 0;
    const auto environment = [&] {
        return std::map<std::string, std::string>{{"MELODRAXIUM_DIALOG", dialog.script},
                                                  {"TEMP", folder.file("tmp")},
                                                  {"XDG_CONFIG_HOME", folder.file("config" + std::to_string(++runs))}};
    };

    // On the 1280 x 1024 screen the window opens at 950 x 704; its first welcome page is the
    // picture the enlarged one must equal.
    Screenshot reference;
    {
        ProgramRun one(environment());
        const std::string id = one.findWindow();
        ASSERT_FALSE(id.empty()) << "the program's window did not appear";
        EXPECT_EQ(windowSize(id), std::make_pair(950, 704));
        ASSERT_EQ(waitForShot(one, id, folder, 950, 704, [](const Screenshot& s) { return startScreen(s, 1); }), "");
        pointAt(id, 475, 352);
        xdotool({"key", "space"});
        ASSERT_EQ(waitForShot(one, id, folder, 950, 704, [](const Screenshot& s) { return firstWelcomePage(s, 1); },
                              &reference),
                  "");
    }

    VirtualDisplay large(2560, 1600);
    ASSERT_FALSE(large.name().empty()) << "Xvfb did not start a 2560 x 1600 display";
    ScopedVariable display("DISPLAY", large.name());
    {
        ProgramRun automatic(environment());
        const std::string id = automatic.findWindow();
        ASSERT_FALSE(id.empty()) << "the program's window did not appear on the large display";
        EXPECT_EQ(windowSize(id), std::make_pair(1900, 1408)) << "the default on 2560 x 1600 is scale 2";
    }

    const std::string config = folder.file("config" + std::to_string(runs + 1));
    ProgramRun two(environment(), {"--scale", "2"});
    const std::string id = two.findWindow();
    ASSERT_FALSE(id.empty()) << "the program's window did not appear";
    EXPECT_EQ(windowSize(id), std::make_pair(1900, 1408));
    ASSERT_EQ(waitForShot(two, id, folder, 1900, 1408, [](const Screenshot& s) { return startScreen(s, 2); }), "");
    pointAt(id, 950, 704);
    xdotool({"key", "space"});
    Screenshot enlarged;
    ASSERT_EQ(waitForShot(two, id, folder, 1900, 1408, [](const Screenshot& s) { return firstWelcomePage(s, 2); },
                          &enlarged),
              "");
    long off = 0;
    for (int y = 0; y < 1408; ++y)
        for (int x = 0; x < 1900; ++x) off += enlarged.at(x, y) != reference.at(x / 2, y / 2);
    EXPECT_EQ(off, 0) << "screen pixels that are not the scale-1 picture's pixel of their square";

    // On to the main screen: the second page, the open dialog (the stub answers), no accompaniment.
    xdotool({"key", "space"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool({"key", "space"});
    ASSERT_EQ(waitForShot(two, id, folder, 1900, 1408,
                          [](const Screenshot& s) { return pixelsAre(s, 2, {{41, 56}, {749, 277}}, kPaper); }),
              "")
        << "the accompaniment question";
    xdotool({"key", "Escape"});
    ASSERT_EQ(waitForShot(two, id, folder, 1900, 1408, [](const Screenshot& s) { return mainScreen(s, 2); }), "");

    // Ten clicks on KALIB at its enlarged place lower it from 440 to 430 Hz, one step each.
    xdotool({"mousemove", "--window", id, "1780", "1318"});
    for (int click = 0; click < 10; ++click) {
        xdotool({"click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    EXPECT_EQ(waitForShot(two, id, folder, 1900, 1408, [](const Screenshot& s) { return kalibShows(s, 2, 430); },
                          nullptr, 5000),
              "");
    // The hand over the button was shown by nudging the pointer a pixel and back: it is still
    // where it was put, to the screen pixel.
    const std::map<std::string, int> at = shellValues(runTool({"xdotool", "getmouselocation", "--shell"}).output);
    const std::map<std::string, int> place = geometry(id);
    EXPECT_EQ(std::make_pair(at.at("X") - place.at("X"), at.at("Y") - place.at("Y")), std::make_pair(1780, 1318));
    pointAt(id, 950, 704);

    // The footprint at scale 2, with the 16-second take of the start-up test.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double cpuBefore = cpuSeconds(two.pid());
    std::this_thread::sleep_for(std::chrono::seconds(6));
    const double cpuShare = (cpuSeconds(two.pid()) - cpuBefore) / 6.0 * 100.0;
    const long peakKb = statusValue(two.pid(), "VmHWM"), threads = statusValue(two.pid(), "Threads");
    std::printf("[ FOOTPRNT ] scale 2: idle %.2f %% of one core, %ld MB resident, peak %ld MB, %ld threads\n",
                cpuShare, statusValue(two.pid(), "VmRSS") / 1024, peakKb / 1024, threads);
    EXPECT_LT(threads, 8);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peakKb, 70 * 1024);  // the start-up's 60 MB and the enlarged window's pixels
#endif

    // F11: scale 3 does not fit 2560 pixels, so the window goes back to 1 and keeps that.
    xdotool({"key", "F11"});
    ASSERT_EQ(waitForShot(two, id, folder, 950, 704, [](const Screenshot& s) { return mainScreen(s, 1); }), "");
    EXPECT_EQ(windowSize(id), std::make_pair(950, 704));
    EXPECT_EQ(waitForShot(two, id, folder, 950, 704, [](const Screenshot& s) { return kalibShows(s, 1, 430); }), "");
    EXPECT_NE(fileText(config + "/melodraxium/melodraxium.inf").find("\r\nFenster=1\r\n"), std::string::npos)
        << fileText(config + "/melodraxium/melodraxium.inf");

    ASSERT_EQ(runTool({closeTool, id}).exitCode, 0);
    const std::optional<int> status = two.waitForEnd(10000);
    ASSERT_TRUE(status) << "the program did not end within 10 s of the close button";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
}  // namespace melo::test
