// The whole program's path from the last click of a line to the start of its audition, as the
// user waits for it: tail dots, smoothing, the screen redraws with the analysis of the longest
// window, the curve plot, the render with its marks, KORREKTUR and LEI, the audition file.
// Timed up to the moment the player is told to play.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "engine/curve_smoothing.h"
#include "engine/edit_curve_capture.h"
#include "platform/headless/headless_platform.h"
#include "tests/analysis/loaded_track.h"

namespace melo {
namespace {

using Clock = std::chrono::steady_clock;

// Notes when playing starts, and keeps the playback itself short.
struct TimedPlatform : HeadlessPlatform {
    Clock::time_point played{};
    void audioPlay() override {
        played = Clock::now();
        HeadlessPlatform::audioPlay();
    }
    double audioLengthMs() override { return HeadlessPlatform::audioLengthMs() > 0 ? 30.0 : 0.0; }
};

void BM_LastClickToAuditionInTheProgram(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    TimedPlatform platform;
    AppState app(platform);
    const double pi2 = 2 * 3.14159265358979;
    test::loadTrack(app, rate, 25L * rate, [&](long k) {
        const double x = pi2 * 196.0 * static_cast<double>(k) / rate;
        return static_cast<int>(std::lround(5000.0 * (std::sin(x) + 0.5 * std::sin(2 * x + 0.4))));
    });
    app.view.lengthSamples = app.view.zoomF10;
    app.settings.tool = EditTool::Shift;
    app.startTime = platform.clock() - 10.0;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("melodraxium-line-bench-" + std::to_string(::getpid()) + ".wav")).string();
    app.preview.path = path;
    const long len = app.view.lengthSamples;
    const long start = 20, lineEnd = static_cast<long>(0.95 * static_cast<double>(len)) - 8000;

    for (auto _ : state) {
        // The line as the capture holds it at its last click: points about 400 samples apart.
        beginEditCurve(app);
        float previous = 1.0f;
        for (long from = start; from <= lineEnd; from += 4001) {
            const float ratio = 1.12f + 0.01f * static_cast<float>((from / 4001) % 3);
            fillEditSegment(IndexedSpan<float>(app.editCurve.ratioPerSample), from, std::min(lineEnd, from + 4000),
                            previous, ratio);
            previous = ratio;
        }
        app.editCurve.firstY = 330;
        app.editCurve.lastRatio = previous;
        app.editDraft.startIndex = static_cast<std::int32_t>(start);
        app.editDraft.endIndex = static_cast<std::int32_t>(lineEnd);
        app.editDraft.exists = 0;
        app.editDraft.lineEnd = 0;
        const auto clicked = Clock::now();
        finishEditCurve(app);
        state.SetIterationTime(std::chrono::duration<double>(platform.played - clicked).count());
    }
    if (app.editDraft.exists != 1) state.SkipWithError("no draft was rendered");
    state.counters["timeOffset"] = app.editDraft.timeOffset;
    std::filesystem::remove(path);
}
BENCHMARK(BM_LastClickToAuditionInTheProgram)->Arg(44100)->Arg(96000)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
}  // namespace melo
