// The render of a 4-second edited stretch (a +7 semitone SHIFT line over a sung vowel with its
// tail and smoothing) at 44.1 and 96 kHz, as Stimme and as Band: what the user waits for before
// the draft plays. Run on two cores with `taskset -c 0,1`.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/curve_smoothing.h"
#include "engine/voice_render.h"
#include "tests/engine/voice_probe.h"

namespace melo {
namespace {

// Band (the tape pass) or Stimme on the same line.
void renderFourSeconds(benchmark::State& state, bool voice) {
    const long rate = state.range(0);
    const long len = 6 * rate, margin = 2401;
    const std::vector<double> vowel = probe::sungVowel(static_cast<double>(rate), 6.0 + 0.1, 147.0, 15.0, 0.55, 0.1, 14000.0);
    std::vector<std::int16_t> source(static_cast<std::size_t>(len + 1 + 2 * margin), 0), draft(source.size(), 0);
    for (long i = 0; i <= len; ++i) source[static_cast<std::size_t>(i + margin)] = static_cast<std::int16_t>(vowel[static_cast<std::size_t>(i)]);
    std::vector<float> curve(source.size(), 1.0f);
    IndexedSpan<float> c(curve.data(), -margin, len + margin);
    const long from = rate / 2, to = from + 4 * rate - 2 * 1700;
    const float ratio = static_cast<float>(std::pow(2.0, 7.0 / 12.0));
    fillEditSegment(c, from, from + 1326, 1.0f, ratio);
    fillEditSegment(c, from + 1327, to, ratio, ratio);
    const long end = fillEditTail(c, to, ratio);
    smoothEditCurve(c, from, end, 1);
    DraftRenderSettings s;
    s.sampleRate = rate;
    s.lengthSamples = len;
    s.firstY = 400;
    s.pixelsPerOctave = 264.0f;
    s.blendLength = rate / 50;
    DraftRenderObserver quiet;
    for (auto _ : state) {
        // The tape's quiet end sets the curve to 1.0 behind the line: each round starts afresh.
        std::vector<float> fresh = curve;
        IndexedSpan<float> line(fresh.data(), -margin, len + margin);
        const DraftRenderResult r = (voice ? renderVoicePass : renderDraftPass)(line, IndexedSpan<const std::int16_t>(source.data(), -margin, len + margin),
                                                    IndexedSpan<std::int16_t>(draft.data(), -margin, len + margin),
                                                    from - 800, end + 800, s, quiet);
        benchmark::DoNotOptimize(r.endIndex);
    }
}
void BM_VoiceRenderFourSeconds(benchmark::State& state) { renderFourSeconds(state, true); }
void BM_TapeRenderFourSeconds(benchmark::State& state) { renderFourSeconds(state, false); }
BENCHMARK(BM_VoiceRenderFourSeconds)->Arg(44100)->Arg(96000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TapeRenderFourSeconds)->Arg(44100)->Arg(96000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace melo
