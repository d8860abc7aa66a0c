// The editing engine's hot paths over the longest window (F10, 21 s):
//  - the 1601-sample smoothing of a line across the whole window, the fast form on 1, 2 and
//    all threads beside the literal one-at-a-time sum;
//  - everything from the last click to the start of the audition: tail, smoothing (2 threads),
//    the render pass with KORREKTUR and LEI on, and the audition file written, at 44.1 and 96 kHz;
//  - the render of a whole-window line over low-level white noise with BAS and TOL on, where
//    nearly every place is flat and the jump search runs after almost every output sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "audio/preview_file.h"
#include "engine/curve_smoothing.h"
#include "engine/draft_render.h"
#include "platform/headless/headless_platform.h"
#include "state/app_state.h"

namespace melo {
namespace {

constexpr double kTwoPi = 6.283185307179586;

// A line across the window: points every ~400 samples wandering around `ratio`.
long drawWholeWindowLine(OffsetArray<float>& curve, long start, long end, float ratio) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> wobble(-0.01f, 0.01f);
    float previous = 1.0f;
    for (long from = start; from <= end; from += 401) {
        const float r = ratio + wobble(random);
        fillEditSegment(curve, from, std::min(end, from + 400), previous, r);
        previous = r;
    }
    return fillEditTail(curve, end, previous);
}

void BM_SmoothingF10(benchmark::State& state) {
    const long len = 21L * 44100, start = 20, end = static_cast<long>(0.95 * len);
    OffsetArray<float> line(-1601, len + 40000, 1.0f);
    const long tailEnd = drawWholeWindowLine(line, start, end, 1.5f);
    OffsetArray<float> curve = line;
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        curve = line;
        state.ResumeTiming();
        if (threads < 0) smoothEditCurveLiteral(curve, start, tailEnd);
        else smoothEditCurve(curve, start, tailEnd, threads);
        benchmark::DoNotOptimize(curve[start]);
    }
    state.counters["outputs"] = static_cast<double>(tailEnd - start + 1601);
}
// -1: the literal sum; 0: threads chosen by the machine.
BENCHMARK(BM_SmoothingF10)->Arg(-1)->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The arrays and state of one program at the longest window of `rate`.
struct LongestWindow {
    HeadlessPlatform platform;
    AppState app{platform};
    OffsetArray<float> curve;
    std::string path;
    long len;

    explicit LongestWindow(int rate) : len(21L * rate) {
        app.workTrack.sampleRate = rate;
        app.view.startSample = 1;
        app.view.lengthSamples = static_cast<std::int32_t>(len);
        app.windows.sourceWindow.reset(-2000, len + 2000);
        app.windows.draftWindow.reset(-2000, len + 2000);
        curve.reset(-1601, len + 40000, 1.0f);
        path = (std::filesystem::temp_directory_path() /
                ("melodraxium-engine-bench-" + std::to_string(::getpid()) + ".wav")).string();
        app.preview.path = path;
        app.preview.source = 2;
    }
    ~LongestWindow() { std::filesystem::remove(path); }

    DraftRenderSettings settings(int rate) const {
        DraftRenderSettings s;
        s.sampleRate = rate;
        s.blendLength = std::lround(rate / 50.0);
        s.lengthSamples = len;
        s.firstY = 330;
        s.pixelsPerOctave = static_cast<float>(381.0 * std::log(2.0));
        s.randomPhase = 0.41f;
        return s;
    }
};

// A held sung note with a slow vibrato and harmonics.
void fillSungNote(OffsetArray<std::int16_t>& w, int rate) {
    double phase = 0.0;
    for (long n = w.first(); n <= w.last(); ++n) {
        const double t = static_cast<double>(n) / rate;
        phase += kTwoPi * 196.0 * (1.0 + 0.004 * std::sin(kTwoPi * 5.0 * t)) / rate;
        const double v = std::sin(phase) + 0.5 * std::sin(2 * phase + 0.4) + 0.25 * std::sin(3 * phase + 1.2);
        w[n] = static_cast<std::int16_t>(std::lround(7000.0 * v / 1.5));
    }
}

void BM_LastClickToAudition(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    LongestWindow w(rate);
    fillSungNote(w.app.windows.sourceWindow, rate);
    const long start = 20, end = static_cast<long>(0.95 * w.len) - 8000;
    OffsetArray<float> line = w.curve;
    const long lineEnd = end;
    DraftRenderSettings s = w.settings(rate);
    DraftRenderObserver none;
    DraftRenderResult r;
    for (auto _ : state) {
        state.PauseTiming();
        // The segments as the capture has written them before the last click.
        w.curve = line;
        float previous = 1.0f;
        for (long from = start; from <= lineEnd; from += 4001) {
            const float ratio = 1.12f + 0.01f * static_cast<float>((from / 4001) % 3);
            fillEditSegment(w.curve, from, std::min(lineEnd, from + 4000), previous, ratio);
            previous = ratio;
        }
        state.ResumeTiming();
        const long tailEnd = fillEditTail(w.curve, lineEnd, previous);
        smoothEditCurve(w.curve, start, tailEnd, 2);
        r = renderDraftPass(w.curve, w.app.windows.sourceWindow, w.app.windows.draftWindow, start - 800,
                            tailEnd + 800, s, none);
        writePreviewFile(w.app, w.app.preview.source);
    }
    if (r.outcome != DraftOutcome::Rendered) state.SkipWithError("the render was not completed");
    state.counters["jumps"] = static_cast<double>(r.marks.jumps.size());
    state.counters["timeOffset"] = r.timeOffset;
    state.counters["passes"] = r.passes;
}
BENCHMARK(BM_LastClickToAudition)->Arg(44100)->Arg(96000)->Unit(benchmark::kMillisecond)->UseRealTime();

// White noise of +-level: at 60 every place is flat (neighbours differ by less than 190) but
// candidates match often; at 1000 about a fifth of the places are flat and no candidate ever
// matches. A random walk with steps of up to 90 is flat everywhere and hardly ever matches. Ratio 0.9 keeps the
// read position behind the output (forward searches from output ~7000 on) without reaching
// the right edge.
void BM_JumpSearchWhiteNoise(benchmark::State& state) {
    const int rate = 44100, level = static_cast<int>(state.range(0));
    LongestWindow w(rate);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-level, level);
    int walk = 0;
    for (long n = w.app.windows.sourceWindow.first(); n <= w.app.windows.sourceWindow.last(); ++n) {
        if (state.range(2) == 0) {
            w.app.windows.sourceWindow[n] = static_cast<std::int16_t>(noise(random));
        } else {  // a random walk of steps up to +-level, kept within +-8000
            walk += noise(random);
            if (std::abs(walk) > 8000) walk = walk > 0 ? 16000 - walk : -16000 - walk;
            w.app.windows.sourceWindow[n] = static_cast<std::int16_t>(walk);
        }
    }
    const long start = 20, end = static_cast<long>(0.95 * w.len);
    const long tailEnd = drawWholeWindowLine(w.curve, start, end, state.range(1) / 100.0f);
    smoothEditCurve(w.curve, start, tailEnd);
    DraftRenderSettings s = w.settings(rate);
    s.bas = true;
    s.tol = true;
    s.lei = false;
    DraftRenderObserver none;
    DraftRenderResult r;
    for (auto _ : state)
        r = renderDraftPass(w.curve, w.app.windows.sourceWindow, w.app.windows.draftWindow, start - 800, tailEnd + 800, s,
                            none);
    if (r.outcome != DraftOutcome::Rendered) state.SkipWithError("the render was not completed");
    state.counters["jumps"] = static_cast<double>(r.marks.jumps.size());
    state.counters["timeOffset"] = r.timeOffset;
}
// Arguments: noise level, ratio in percent, 1 for a random walk (every place flat, hardly a match).
BENCHMARK(BM_JumpSearchWhiteNoise)->Args({60, 90, 0})->Args({1000, 90, 0})->Args({1000, 104, 0})->Args({90, 90, 1})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace melo
