// Cost of the whole-screen redraw with the longest window: 21 s (F10) at 96 kHz, where the
// analysis of the visible window examines two million samples. The 22 ms wait at the start
// of the redraw passes on the headless backend's virtual clock and costs nothing here.
#include <benchmark/benchmark.h>

#include <cmath>

#include "analysis/note_grid.h"
#include "analysis/pitch_detection.h"
#include "state/app_state.h"
#include "analysis/derived_sizes.h"
#include "display/note_view.h"
#include "display/palette.h"
#include "display/redraw_screen.h"
#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

// A 30-second sung-like tone at 96 kHz: 196 Hz with vibrato and two overtones; the filtered
// track holds its fundamental alone, as the detection filter leaves it.
struct LongWindow {
    HeadlessPlatform platform;
    AppState app{platform};

    explicit LongWindow(DetectionFilter filter) {
        constexpr int kRate = 96000;
        constexpr long kCount = 30L * kRate;
        WorkTrack& t = app.workTrack;
        t.sampleRate = kRate;
        t.sampleCount = kCount;
        setDerivedSizes(app);
        t.samples.assign(kCount + 501, 0);
        app.filteredTrack.samples.reset(-500, kCount + 500);
        double phase = 0.0;
        for (long k = 1; k <= kCount; ++k) {
            const double time = static_cast<double>(k) / kRate;
            phase += 2 * M_PI * 196.0 * (1.0 + 0.01 * std::sin(2 * M_PI * 5.5 * time)) / kRate;
            const double loudness = 0.6 + 0.4 * std::sin(2 * M_PI * 0.3 * time);
            const double work = std::sin(phase) + 0.5 * std::sin(2 * phase) + 0.25 * std::sin(3 * phase);
            t.samples[static_cast<std::size_t>(k)] = static_cast<std::int16_t>(std::lround(14000 * loudness * work));
            app.filteredTrack.samples[k] = static_cast<std::int16_t>(std::lround(9000 * loudness * std::sin(phase)));
        }
        app.settings.detectionFilter = filter;
        app.view.startSample = 1;
        app.view.lengthSamples = app.view.zoomF10;
        app.trackLoaded = true;
        computeNoteGrid(app);
        loadVgaPalette(app.canvas);
        loadColourRamps(app.canvas);
    }
};

void BM_RedrawScreenLongestWindow(benchmark::State& state) {
    LongWindow w(static_cast<DetectionFilter>(state.range(0)));
    w.app.view.partialRedraw = state.range(1) != 0;
    for (auto _ : state) {
        redrawScreen(w.app);
        benchmark::DoNotOptimize(w.app.canvas.pixels());
    }
}
// Filter UMIT (long skip after each crossing) and HOCH (short skip); full and partial redraw.
BENCHMARK(BM_RedrawScreenLongestWindow)
    ->ArgNames({"filter", "partial"})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Args({5, 0})
    ->Unit(benchmark::kMillisecond);

void BM_AnalyseLongestWindow(benchmark::State& state) {
    LongWindow w(DetectionFilter::Umit);
    for (auto _ : state) {
        w.app.canvas.fillBox(1, 36, 826, 703, 31);
        drawStaff(w.app);
        analyseVisibleWindow(w.app);
        benchmark::DoNotOptimize(w.app.canvas.pixels());
    }
}
BENCHMARK(BM_AnalyseLongestWindow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace melo
