// How long the user waits for a Stimme draft in the real window: a 4-second edited stretch
// (+7 semitones) rendered by the program's render flow (progress shown in the window, the
// audition file written) at 44.1 and 96 kHz, timed until the audition file is complete. The
// figures are printed; no test asserts a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "engine/curve_smoothing.h"
#include "engine/render_draft.h"
#include "tests/analysis/loaded_track.h"
#include "tests/engine/voice_probe.h"
#include "tests/sdl/window_test_support.h"

namespace melo {
namespace {

TEST(RealWindowVoice, AFourSecondStimmeDraftIsRenderedAndHeard) {
    SdlPlatform* platform = test::sharedWindow();
    if (!platform) GTEST_FAIL() << "needs an X display: run it through tests/sdl/run_window_test.sh";
    for (const int rate : {44100, 96000}) {
        SCOPED_TRACE(rate);
        test::TempFolder folder;
        const std::vector<double> vowel = probe::sungVowel(rate, 10.0, 147.0, 15.0, 0.55, 0.1, 14000.0);
        AppState app(*platform);
        app.startTime = platform->clock() - 10.0;
        test::loadTrack(app, rate, static_cast<long>(vowel.size()) - 1,
                        [&](long k) { return static_cast<int>(std::lround(vowel[static_cast<std::size_t>(k)])); });
        app.view.lengthSamples = app.view.zoomF8;  // 7.4 s
        app.settings.tool = EditTool::Shift;
        app.settings.klang = SoundMode::Stimme;
        app.preview.path = folder.file("MELODRAXIUM_REHEARSAL.wav");
        app.editCurve.firstY = 400;

        // The line as the capture leaves it: up a fifth at 0.5 s, held, its tail, smoothed; the
        // edited stretch is 4 s long.
        IndexedSpan<float> curve(app.editCurve.ratioPerSample);
        const long from = rate / 2, to = from + 4L * rate - 2 * 1700 - 1600;
        const float ratio = static_cast<float>(std::pow(2.0, 7.0 / 12.0));
        fillEditSegment(curve, from, from + 1326, 1.0f, ratio);
        fillEditSegment(curve, from + 1327, to, ratio, ratio);
        const long end = fillEditTail(curve, to, ratio);
        smoothEditCurve(curve, from, end);
        app.editDraft.startIndex = static_cast<std::int32_t>(from - kSmoothingHalfWidth);
        app.editDraft.endIndex = static_cast<std::int32_t>(end + kSmoothingHalfWidth);
        app.editDraft.exists = 1;

        // The audition file is complete once it holds the whole window.
        const auto expectedBytes = static_cast<std::uintmax_t>(44 + 2 * (app.view.lengthSamples - 10));
        std::atomic<bool> done = false;
        std::atomic<double> writtenAfter = -1.0;
        const auto start = std::chrono::steady_clock::now();
        std::thread watch([&] {
            while (!done) {
                std::error_code ec;
                if (std::filesystem::file_size(app.preview.path, ec) == expectedBytes && !ec) {
                    writtenAfter = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        renderDraft(app);
        done = true;
        watch.join();
        const double total = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        platform->audioClose();
        ASSERT_EQ(app.editDraft.exists, 1);
        EXPECT_LT(app.editDraft.startIndex, from - kSmoothingHalfWidth);  // the first join lies before the line
        std::printf("[ FIGURE   ] Stimme, 4 s stretch at %d Hz in the real window: audition file written after %.3f s "
                    "(render, progress and file), whole render with its audition %.3f s\n",
                    rate, writtenAfter.load(), total);
        EXPECT_GT(writtenAfter.load(), 0.0);
    }
}

}  // namespace
}  // namespace melo
