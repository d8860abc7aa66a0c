// The real program's start-up in a real window, walked the way a user walks it: the start
// screen, the two welcome pages, the open dialog (a stub in zenity's place), the
// accompaniment question and the main screen; then the idle program's CPU use, and the close
// button ending it. Every step waits for what the screen shows, never for a fixed time.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "display/buttons.h"
#include "display/palette.h"
#include "platform/headless/headless_platform.h"
#include "platform/sdl/file_dialogs.h"
#include "state/app_state.h"
#include "tests/sdl/window_test_support.h"

namespace melo::test {
namespace {

constexpr Rgb kStartGrey{170, 170, 170};  // colour 7, the start screen's ground
constexpr Rgb kPaper{226, 226, 226};      // colour 115, the help pages (and the top strip)
constexpr Rgb kPanel{194, 182, 182};      // the right-hand panel
constexpr Rgb kSeparator{85, 85, 85};     // the line between note area and panel

// Something to see on the screen: every pixel of a box in a colour, every pixel not in it,
// or (text on a plain ground) at least one pixel off the ground.
struct Look {
    enum Kind { Is, IsNot, MarkedOn };
    const char* what;
    Kind kind;
    int x0, y0, x1, y1;
    Rgb colour;
};

Look pixelIs(const char* what, int x, int y, Rgb colour) { return {what, Look::Is, x, y, x, y, colour}; }
Look pixelIsNot(const char* what, int x, int y, Rgb colour) {
    return {what, Look::IsNot, x, y, x, y, colour};
}
Look rowIsNot(const char* what, int x0, int x1, int y, Rgb colour) {
    return {what, Look::IsNot, x0, y, x1, y, colour};
}
Look textOn(const char* what, int x0, int y0, int x1, int y1, Rgb ground) {
    return {what, Look::MarkedOn, x0, y0, x1, y1, ground};
}

// "" when the look holds, else what is wrong.
std::string mismatch(const Screenshot& shot, const Look& look) {
    bool marked = false;
    for (int y = look.y0; y <= look.y1; ++y) {
        for (int x = look.x0; x <= look.x1; ++x) {
            const Rgb c = shot.at(x, y);
            if ((look.kind == Look::Is && c != look.colour) || (look.kind == Look::IsNot && c == look.colour))
                return std::string(look.what) + ": " + testing::PrintToString(c) + " at " + std::to_string(x) +
                       "," + std::to_string(y);
            marked = marked || c != look.colour;
        }
    }
    if (look.kind == Look::MarkedOn && !marked) return std::string(look.what) + ": nothing drawn";
    return "";
}

// Takes screenshots until every look holds; "" then, else (after `timeoutMs`, or when the
// program has ended) what the last screenshot got wrong.
std::string waitForScreen(ProgramRun& program, const std::string& window, const TempFolder& folder,
                          const std::string& screen, const std::vector<Look>& looks, int timeoutMs = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string wrong;
    for (;;) {
        if (!program.running()) return screen + ": the program has ended";
        const Screenshot shot = screenshot(window, folder);
        if (shot.width != 950 || shot.height != 704) {
            wrong = "no screenshot of 950 x 704";
        } else {
            wrong.clear();
            for (const Look& look : looks)
                if (const std::string m = mismatch(shot, look); !m.empty()) wrong += "\n  " + m;
            if (wrong.empty()) return "";
        }
        if (std::chrono::steady_clock::now() > end) return screen + " did not show:" + wrong;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The welcome pages share a frame (x 60..770, y 50..649) and tell apart by their first rule.
std::vector<Look> welcomePage(int ruleY, int otherRuleY) {
    return {pixelIs("page, top left", 61, 51, kPaper), pixelIs("page, bottom right", 769, 648, kPaper),
            rowIsNot("the page's first rule", 70, 760, ruleY, kPaper),
            pixelIs("no rule of the other page (left)", 70, otherRuleY, kPaper),
            pixelIs("no rule of the other page (right)", 760, otherRuleY, kPaper)};
}

// How many pixels of the KALIB button's face (x 848..933, y 650..668) differ from the face the
// program draws for a calibration of `hz`, in the last of the screenshots taken until none
// differs or `timeoutMs` has passed.
long kalibPixelsOff(const std::string& window, const TempFolder& folder, int hz, int timeoutMs) {
    HeadlessPlatform platform;
    AppState app(platform);
    loadVgaPalette(app.canvas);
    loadColourRamps(app.canvas);
    app.settings.calibrationHz = static_cast<std::int16_t>(hz);
    drawButton(app, Button::Kalib);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const Screenshot shot = screenshot(window, folder);
        long off = shot.width == 950 && shot.height == 704 ? 0 : -1;
        for (int y = 650; y <= 668 && off >= 0; ++y)
            for (int x = 848; x <= 933; ++x)
                off += shot.at(x, y) != app.canvas.palette()[app.canvas.getPixel(x, y)];
        if (off == 0 || std::chrono::steady_clock::now() > end) return off;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The process's share of one core over `seconds` of wall time, as a printable figure
// (empty when /proc could not be read).
std::string cpuShare(pid_t pid, double seconds) {
    const double cpuBefore = cpuSeconds(pid);
    const auto wallBefore = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpuAfter = cpuSeconds(pid);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallBefore;
    if (cpuBefore < 0 || cpuAfter < 0) return "";
    char figure[160];
    std::snprintf(figure, sizeof figure, "%.2f %% of one core (%.3f s CPU in %.2f s)",
                  100.0 * (cpuAfter - cpuBefore) / wall.count(), cpuAfter - cpuBefore, wall.count());
    return figure;
}

// Shows a footprint figure in the test's output and its XML report.
void report(const char* property, const std::string& what, const std::string& figure) {
    if (figure.empty()) return;
    std::printf("[ FOOTPRNT ] %s: %s\n", what.c_str(), figure.c_str());
    testing::Test::RecordProperty(property, figure);
}

bool holds(const std::vector<std::string>& list, const std::string& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

TEST(RealProgramStartUp, WalksToTheMainScreenShowsAHelpPageAndEndsWithCodeZeroOnClose) {
    const std::string closeTool = MELODRAXIUM_CLOSE_TOOL;
    if (closeTool.empty()) GTEST_SKIP() << "x11_close_window was not built (no X11 development files)";
    if (sdl::findOnPath("import").empty()) GTEST_SKIP() << "needs ImageMagick's import for screenshots";
    ASSERT_TRUE(std::getenv("DISPLAY")) << "needs an X display: run it through tests/sdl/run_window_test.sh";

    // A first run: no settings file yet, the take in a folder of its own.
    TempFolder folder;
    std::filesystem::create_directory(folder.file("Gesang"));
    std::filesystem::create_directory(folder.file("tmp"));
    const std::string take = folder.file("Gesang/take.wav");
    // 16 seconds: the length the footprint figures are given for.
    folder.write("Gesang/take.wav", wavFile(1, 1, 44100, 16, heldTone(16 * 44100)));
    const DialogStub dialog = writeDialogStub(folder, take + "\n", 0);
    const std::string config = folder.file("config");

    ProgramRun program(
        {{"MELODRAXIUM_DIALOG", dialog.script}, {"TEMP", folder.file("tmp")}, {"XDG_CONFIG_HOME", config}});
    ASSERT_TRUE(program.started());
    const std::string id = program.findWindow();
    ASSERT_FALSE(id.empty()) << "the program's window did not appear";

    // The start screen counts down 7 s; a key ends it at once.
    ASSERT_EQ(waitForScreen(program, id, folder, "the start screen",
                            {pixelIs("ground", 5, 5, kStartGrey), pixelIs("ground", 945, 700, kStartGrey),
                             textOn("the prompt", 32, 170, 450, 190, kStartGrey),
                             textOn("the count", 32, 228, 120, 242, kStartGrey)}),
              "");
    // While the start screen counts, the program only redraws its count: its CPU use is
    // shown, not judged (it depends on the machine).
    report("start_screen_cpu", "start screen", cpuShare(program.pid(), 2.0));

    // Without a window manager the keys go to the window under the pointer, which must be
    // this one and not the other tests' window.
    xdotool({"mousemove", "--window", id, "475", "352"});
    std::map<std::string, int> pointer;
    for (int attempt = 0; attempt < 50; ++attempt) {
        pointer = shellValues(runTool({"xdotool", "getmouselocation", "--shell"}).output);
        if (std::to_string(pointer["WINDOW"]) == id) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(std::to_string(pointer["WINDOW"]), id) << "the pointer is not over the program's window";
    xdotool({"key", "space"});
    ASSERT_EQ(waitForScreen(program, id, folder, "the first welcome page", welcomePage(142, 130)), "");
    xdotool({"key", "space"});
    ASSERT_EQ(waitForScreen(program, id, folder, "the second welcome page", welcomePage(130, 142)), "");
    EXPECT_TRUE(dialog.recordedArguments().empty()) << "the open dialog came before the last page";

    // The next key opens the dialog, which answers with the take; once it is loaded the
    // program asks for an accompaniment.
    xdotool({"key", "space"});
    ASSERT_EQ(waitForScreen(program, id, folder, "the accompaniment question",
                            {pixelIs("page, top left", 41, 56, kPaper),
                             pixelIs("page, bottom right", 749, 277, kPaper),
                             pixelIsNot("the welcome page is gone", 400, 500, kPaper)}),
              "");
    const std::vector<std::string> arguments = dialog.recordedArguments();
    const std::string programFolder =
        std::filesystem::canonical(MELODRAXIUM_PROGRAM).parent_path().string() + "/";
    EXPECT_TRUE(holds(arguments, "--title=MELODRAXIUM - Datei öffnen  (WAV)")) << testing::PrintToString(arguments);
    EXPECT_TRUE(holds(arguments, "--filename=" + programFolder)) << testing::PrintToString(arguments);
    EXPECT_EQ(fileText(config + "/melodraxium/melodraxium.inf"), "Ordner=" + folder.file("Gesang/") + "\r\n");

    // Esc: no accompaniment, on to the main screen.
    xdotool({"key", "Escape"});
    ASSERT_EQ(waitForScreen(program, id, folder, "the main screen",
                            {pixelIs("top strip", 5, 5, kPaper), pixelIs("right panel", 945, 700, kPanel),
                             pixelIs("separator", 829, 400, kSeparator),
                             pixelIsNot("the question is gone (top left)", 41, 56, kPaper),
                             pixelIsNot("the question is gone (bottom right)", 749, 277, kPaper)}),
              "");

    // F1 held over the note view shows its help page (frame 40, 55, 710 x 600); it stays
    // after F1 is released, and the next key closes it.
    const std::vector<Look> noteViewPage = {pixelIs("page, top left", 41, 56, kPaper),
                                            pixelIs("page, bottom right", 749, 654, kPaper),
                                            textOn("the page's title", 72, 88, 400, 96, kPaper)};
    xdotool({"keydown", "F1"});
    ASSERT_EQ(waitForScreen(program, id, folder, "the help page of the note view", noteViewPage), "");
    xdotool({"keyup", "F1"});
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(waitForScreen(program, id, folder, "the page after F1 is released", noteViewPage, 500), "");
    xdotool({"key", "Escape"});
    ASSERT_EQ(waitForScreen(program, id, folder, "the main screen after the help page",
                            {pixelIsNot("the page is gone (top left)", 41, 56, kPaper),
                             pixelIsNot("the page is gone (bottom right)", 749, 654, kPaper),
                             pixelIs("right panel", 945, 700, kPanel)}),
              "");

    // Ten quick clicks on KALIB (xdotool presses and releases at once, well inside one pass
    // of the main loop) lower the calibration from 440 to 430 Hz, one step each. The button
    // must then look exactly as the program draws it at 430.
    xdotool({"mousemove", "--window", id, "890", "659"});
    for (int click = 0; click < 10; ++click) {
        xdotool({"click", "1"});
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_EQ(kalibPixelsOff(id, folder, 430, 5000), 0) << "KALIB does not show 430 after ten clicks";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(kalibPixelsOff(id, folder, 430, 0), 0) << "more than ten steps";
    xdotool({"mousemove", "--window", id, "475", "352"});

    // Idle on the main screen the program sleeps between looks at the keyboard; its memory
    // and threads are those of the whole start-up with a 16-second take.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    report("idle_cpu", "idle main screen", cpuShare(program.pid(), 6.0));
    const long rssKb = statusValue(program.pid(), "VmRSS"), peakKb = statusValue(program.pid(), "VmHWM");
    if (rssKb >= 0 && peakKb >= 0)
        report("memory", "memory (16-second take)",
               std::to_string(rssKb / 1024) + " MB resident, peak " + std::to_string(peakKb / 1024) + " MB");
    const long threads = statusValue(program.pid(), "Threads");
    if (threads >= 0) report("threads", "threads on the main screen", std::to_string(threads));
    // One paletted picture needs neither GL's threads nor its memory (a GL path in software
    // rendering starts a thread per core and takes over 100 MB). Memory is judged only without
    // the address checker, which takes its own.
    EXPECT_LT(threads, 8);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peakKb, 60 * 1024);
#endif

    ASSERT_TRUE(program.running());
    ASSERT_EQ(runTool({closeTool, id}).exitCode, 0);
    const std::optional<int> status = program.waitForEnd(10000);
    ASSERT_TRUE(status) << "the program did not end within 10 s of the close button";
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 0);
}

}  // namespace
}  // namespace melo::test
