// What the user waits for after a line in the real window: from the release of Shift that
// ends a SHIFT line over the whole F10 window to the moment the audio device is handed the
// first sample of the audition. A measurement, not a check: it runs only when
// MELODRAXIUM_MEASURE_LATENCY is set (bench/window_latency.sh does that under Xvfb on two
// cores) and prints its figures.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "engine/edit_curve_capture.h"
#include "tests/analysis/loaded_track.h"
#include "tests/sdl/window_test_support.h"

namespace melo {
namespace {

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

double secondsSince(std::uint64_t from, std::uint64_t to) {
    return static_cast<double>(static_cast<std::int64_t>(to - from)) / static_cast<double>(SDL_GetPerformanceFrequency());
}

TEST(RealWindowLatency, ShiftReleaseToFirstAuditionSampleOverTheF10Window) {
    if (!std::getenv("MELODRAXIUM_MEASURE_LATENCY")) GTEST_SKIP() << "a measurement: set MELODRAXIUM_MEASURE_LATENCY";
    SdlPlatform* platform = test::sharedWindow();
    if (!platform) GTEST_FAIL() << "needs an X display: run it through bench/window_latency.sh";
    const std::string id = test::sharedWindowId();
    test::TempFolder folder;
    test::ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    test::ScopedVariable output("SDL_DISKAUDIOFILE", folder.file("played.raw"));
    const int runs = std::getenv("MELODRAXIUM_LATENCY_RUNS") ? std::atoi(std::getenv("MELODRAXIUM_LATENCY_RUNS")) : 5;

    for (const int rate : {44100, 96000}) {
        AppState app(*platform);
        app.startTime = platform->clock() - 10.0;
        // A sung-like tone at 196 Hz with its octave, 30 s; the F10 window from 2 s on.
        test::loadTrack(app, rate, 30L * rate, [&](long k) {
            const double x = 2 * M_PI * 196.0 * static_cast<double>(k) / rate;
            return static_cast<int>(std::lround(5000.0 * (std::sin(x) + 0.5 * std::sin(2 * x + 0.4))));
        });
        app.view.startSample = 2L * rate;
        app.view.lengthSamples = app.view.zoomF10;
        app.settings.tool = EditTool::Shift;
        app.preview.path = folder.file("MELODRAXIUM_REHEARSAL.wav");
        std::vector<double> waits;
        for (int run = 0; run < runs; ++run) {
            test::xdotool({"mousemove", "--window", id, "60", "330"});
            ASSERT_TRUE(test::waitUntil(*platform, [&] { return platform->pointer().x == 60; }));
            std::uint64_t released = 0;
            std::thread user([&] {
                test::xdotool({"keydown", "Shift_L"});
                pause(300);
                test::xdotool({"click", "1"});
                pause(200);
                // About 1.12 up (43 rows) over the window, to x 758 (95 % of it).
                for (const int x : {160, 260, 360, 460, 560, 660, 758}) {
                    test::xdotool({"mousemove", "--window", id, std::to_string(x), std::to_string(287 - (x / 100) % 3)});
                    pause(60);
                    test::xdotool({"click", "1"});
                    pause(120);
                }
                pause(100);
                test::xdotool({"keyup", "Shift_L"});
                released = SDL_GetPerformanceCounter();
                // The audition plays the whole window: Esc stops it once it has begun.
                pause(1500);
                test::xdotool({"keydown", "Escape"});
                pause(100);
                test::xdotool({"keyup", "Escape"});
            });
            const bool shiftSeen = test::waitUntil(*platform, [&] { return platform->keyHeld(scan::LShift); });
            if (shiftSeen) captureEditCurve(app);
            user.join();
            ASSERT_TRUE(shiftSeen);
            ASSERT_EQ(app.editDraft.exists, 1) << "a draft was rendered";
            ASSERT_EQ(app.editCurve.pointCount, 8);
            const std::uint64_t first = platform->audioPlayer().firstFillTicks();
            platform->audioClose();
            ASSERT_NE(first, 0u) << "the device took the audition (disk driver)";
            waits.push_back(1000.0 * secondsSince(released, first));
            app.editDraft.exists = 0;
        }
        std::sort(waits.begin(), waits.end());
        std::printf("[ LATENCY  ] %d Hz, F10 window (%ld samples), %d runs: median %.0f ms, min %.0f, max %.0f\n", rate,
                    static_cast<long>(app.view.lengthSamples), runs, waits[waits.size() / 2], waits.front(), waits.back());
        RecordProperty("median_ms_" + std::to_string(rate), static_cast<int>(std::lround(waits[waits.size() / 2])));
    }
}

}  // namespace
}  // namespace melo
