// One SHIFT line drawn in the real window with xdotool: Shift held, the first point pulled to
// the right by the program moving the real pointer, two clicks, and the draft auditioned; and
// a waiting draft auditioned by Ctrl+Space typed in the real window.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "app/main_loop.h"
#include "audio/preview_file.h"
#include "display/redraw_screen.h"
#include "engine/edit_curve_capture.h"
#include "tests/analysis/loaded_track.h"
#include "tests/sdl/window_test_support.h"

namespace melo {
namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(RealWindowLine, AShiftLineDrawnWithTheMouseIsAuditioned) {
    SdlPlatform* platform = test::sharedWindow();
    if (!platform) GTEST_FAIL() << "needs an X display: run it through tests/sdl/run_window_test.sh";
    const std::string id = test::sharedWindowId();
    test::TempFolder folder;
    const std::string played = folder.file("played.raw");
    test::ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    test::ScopedVariable output("SDL_DISKAUDIOFILE", played);

    // A 220 Hz tone, shown from its start in the F5 window (68355 samples).
    AppState app(*platform);
    app.startTime = platform->clock() - 10.0;  // pointer shapes are taken from the start on
    test::loadTrack(app, 44100, 20 * 44100, [](long k) {
        return static_cast<int>(std::lround(9000.0 * std::sin(2 * M_PI * 220.0 * static_cast<double>(k) / 44100.0)));
    });
    app.settings.tool = EditTool::Shift;
    app.preview.path = folder.file("MELODRAXIUM_REHEARSAL.wav");

    // The first point may lie over track sample 10501 at the earliest: from x 30 the program
    // moves the pointer to 60 and on in steps of 8 to x 148, 1 + 122 / 774 * 68355 = 10775.
    const auto window = test::geometry(id);
    test::xdotool({"mousemove", "--window", id, "30", "300"});
    ASSERT_TRUE(test::waitUntil(*platform, [&] { return platform->pointer().x == 30; }));
    std::map<std::string, int> pulledTo;
    std::thread user([&] {
        test::xdotool({"keydown", "Shift_L"});
        pause(600);
        pulledTo = test::shellValues(test::runTool({"xdotool", "getmouselocation", "--shell"}).output);
        test::xdotool({"click", "1"});
        pause(300);
        test::xdotool({"mousemove", "--window", id, "400", "200"});
        pause(300);
        test::xdotool({"click", "1"});
        pause(300);
        test::xdotool({"keyup", "Shift_L"});
    });
    const bool shiftSeen = test::waitUntil(*platform, [&] { return platform->keyHeld(scan::LShift); });
    if (shiftSeen) captureEditCurve(app);
    user.join();
    ASSERT_TRUE(shiftSeen);

    EXPECT_EQ(pulledTo["X"], window.at("X") + 148) << "the real pointer was moved";
    EXPECT_EQ(pulledTo["Y"], window.at("Y") + 300);
    ASSERT_EQ(app.editCurve.pointCount, 2);
    EXPECT_EQ(app.editCurve.points[0].x, 148);
    EXPECT_EQ(app.editCurve.points[1].x, 400);
    EXPECT_EQ(app.editCurve.points[1].y, 200);
    ASSERT_EQ(app.editDraft.exists, 1);
    EXPECT_EQ(app.preview.source, 2);

    // The audition holds the draft: window index i is value i - 1, and the stretch differs
    // from the unedited window.
    const std::string file = readAll(app.preview.path);
    ASSERT_EQ(file.size(), 44u + 2u * (68355u - 10u));
    const auto value = [&](long i) {
        const std::size_t at = 44 + 2 * static_cast<std::size_t>(i - 1);
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(file[at]) | (static_cast<std::uint8_t>(file[at + 1]) << 8));
    };
    long differing = 0;
    for (long i = app.editDraft.startIndex + 2000; i < app.editDraft.endIndex - 2000; ++i)
        differing += value(i) != app.windows.sourceWindow[i];
    EXPECT_GT(differing, (app.editDraft.endIndex - app.editDraft.startIndex) / 2);

    platform->audioClose();  // no device left open for the next test
    const std::string written = readAll(played);
    const char* current = SDL_GetCurrentAudioDriver();
    if (!current || std::string(current) != "disk" || written.empty()) {
        std::printf("[ NOTE     ] SDL's disk audio driver is not in use (%s): the played bytes are not checked\n",
                    current ? current : "none");
        return;
    }
    // Playback ends by the clock; on a busy machine the device may not have taken the last
    // few milliseconds by then.
    const std::string samples = file.substr(44);
    ASSERT_GE(written.size(), samples.size() * 9 / 10);
    const std::size_t compared = std::min(written.size(), samples.size());
    EXPECT_EQ(written.substr(0, compared), samples.substr(0, compared)) << "the device played the draft";
}

TEST(RealWindowLine, CtrlSpacePlaysTheWaitingDraft) {
    SdlPlatform* platform = test::sharedWindow();
    if (!platform) GTEST_FAIL() << "needs an X display: run it through tests/sdl/run_window_test.sh";
    const std::string id = test::sharedWindowId();
    test::TempFolder folder;
    // The device's output goes to the test's folder, not to the working folder.
    test::ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    test::ScopedVariable output("SDL_DISKAUDIOFILE", folder.file("played.raw"));

    AppState app(*platform);
    app.startTime = platform->clock() - 10.0;
    test::loadTrack(app, 44100, 20 * 44100, [](long k) {
        return static_cast<int>(std::lround(9000.0 * std::sin(2 * M_PI * 220.0 * static_cast<double>(k) / 44100.0)));
    });
    app.preview.path = folder.file("MELODRAXIUM_REHEARSAL.wav");
    redrawScreen(app);  // fills the window buffers
    // A waiting draft: window indices 20000 .. 29999 raised by 3000.
    for (std::int32_t i = 0; i <= app.view.lengthSamples; ++i)
        app.windows.draftWindow[i] = static_cast<std::int16_t>(app.windows.sourceWindow[i] + (i >= 20000 && i <= 29999 ? 3000 : 0));
    app.editDraft.exists = 1;
    app.editDraft.startIndex = 20000;
    app.editDraft.endIndex = 29999;

    test::xdotool({"mousemove", "--window", id, "400", "300"});
    ASSERT_TRUE(test::waitUntil(*platform, [&] { return platform->pointer().x == 400; }));
    while (!platform->readKey().empty()) {
    }
    std::thread user([&] {
        test::xdotool({"keydown", "Control_L"});
        pause(200);
        test::xdotool({"key", "space"});
        pause(400);
        test::xdotool({"keyup", "Control_L"});
    });
    // The main loop's idle passes, as the program runs them, until the audition file appears.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (app.preview.source != 2 && std::chrono::steady_clock::now() < deadline) runIdlePass(app);
    user.join();
    platform->audioClose();
    ASSERT_EQ(app.preview.source, 2) << "Ctrl+Space played nothing";

    const std::string file = readAll(app.preview.path);
    ASSERT_EQ(file.size(), 44u + 2u * (68355u - 10u));
    const auto value = [&](long i) {
        const std::size_t at = 44 + 2 * static_cast<std::size_t>(i - 1);
        return static_cast<std::int16_t>(static_cast<std::uint8_t>(file[at]) | (static_cast<std::uint8_t>(file[at + 1]) << 8));
    };
    long raised = 0;
    for (long i = 22000; i < 28000; ++i) raised += value(i) > app.windows.sourceWindow[i] + 1000;
    EXPECT_GT(raised, 5000) << "the audition holds the draft, not the window";
}

}  // namespace
}  // namespace melo
