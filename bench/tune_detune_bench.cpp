// Cost of the TUNE and DETUNE steps of my own on the longest window (F10, 21 s at 44.1 kHz):
// turning a traced line into the correction with its lead-in, snapping a pointer row, and
// building the random DETUNE line. The tail, smoothing and render that follow are the engine's.
#include <benchmark/benchmark.h>

#include "analysis/note_grid.h"
#include "engine/detune.h"
#include "engine/tune_target.h"
#include "platform/headless/headless_platform.h"
#include "state/app_state.h"

namespace melo {
namespace {

constexpr long kLongestWindow = 926100;  // 21 s at 44.1 kHz

void BM_TuneCorrectionOverTheLongestLine(benchmark::State& state) {
    OffsetArray<float> curve(-2401, kLongestWindow + 40000, 1.0f);
    const long start = 20000, end = static_cast<long>(0.95 * kLongestWindow);
    for (auto _ : state) {
        state.PauseTiming();
        for (long i = start - 2000; i <= end; ++i) curve[i] = 1.0f + 1e-7f * static_cast<float>(i - start);
        state.ResumeTiming();
        benchmark::DoNotOptimize(applyTuneCorrection(curve, start, end, 300, 288.0f, 264.09f));
    }
    state.SetItemsProcessed(state.iterations() * (end - start + 1));
}
BENCHMARK(BM_TuneCorrectionOverTheLongestLine)->Unit(benchmark::kMillisecond);

void BM_TuneSnapRow(benchmark::State& state) {
    int y = 50;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tuneSnapRow(y, 508.09f, 264.09f));
        y = y == 630 ? 50 : y + 1;
    }
}
BENCHMARK(BM_TuneSnapRow);

void BM_DetuneLineOnTheLongestWindow(benchmark::State& state) {
    HeadlessPlatform platform;
    AppState app(platform);
    computeNoteGrid(app);
    app.view.lengthSamples = kLongestWindow;
    app.editCurve.ratioPerSample.reset(-2401, kLongestWindow + 40000, 1.0f);
    const std::array<DetunePoint, 6> points{{{140, 430}, {200, 405}, {280, 436}, {330, 410}, {450, 427}, {560, 399}}};
    for (auto _ : state) {
        buildDetuneLine(app, points);
        benchmark::DoNotOptimize(app.editCurve.ratioPerSample.at(0));
    }
}
BENCHMARK(BM_DetuneLineOnTheLongestWindow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace melo
