// The voice-keeping render pass on a sung vowel: pitch, timing and joins of the rendered
// samples at 44.1 and 96 kHz, the crossfade's gains, a flat curve, and VIBRATO.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/curve_smoothing.h"
#include "engine/voice_render.h"
#include "tests/engine/voice_probe.h"

namespace melo {
namespace {

using namespace probe;

// A window of `samples` with its margins, a curve over it and the draft.
struct VoiceWindow {
    long len;
    std::vector<std::int16_t> sourceData, draftData;
    std::vector<float> curveData;
    static constexpr long kMargin = 2000, kCurveMargin = 2401;
    explicit VoiceWindow(const std::vector<double>& samples)
        : len(static_cast<long>(samples.size()) - 1),
          sourceData(static_cast<std::size_t>(len + 1 + 2 * kMargin), 0),
          draftData(sourceData.size(), 0),
          curveData(static_cast<std::size_t>(len + 1 + 2 * kCurveMargin), 1.0f) {
        for (long i = 0; i <= len; ++i)
            sourceData[static_cast<std::size_t>(i + kMargin)] =
                static_cast<std::int16_t>(std::lround(samples[static_cast<std::size_t>(i)]));
    }
    IndexedSpan<std::int16_t> source() { return {sourceData.data(), -kMargin, len + kMargin}; }
    IndexedSpan<std::int16_t> draft() { return {draftData.data(), -kMargin, len + kMargin}; }
    IndexedSpan<float> curve() { return {curveData.data(), -kCurveMargin, len + kCurveMargin}; }
    // A SHIFT line as the capture makes it: a step up to `ratio` at `from`, held to `to`, the
    // tail and the smoothing. Returns the widened stretch.
    std::pair<long, long> shiftLine(long from, long to, float ratio) {
        IndexedSpan<float> c = curve();
        fillEditSegment(c, from, from + 1326, 1.0f, ratio);
        fillEditSegment(c, from + 1327, to, ratio, ratio);
        const long end = fillEditTail(c, to, ratio);
        smoothEditCurve(c, from, end, 1);
        return {from - kSmoothingHalfWidth, end + kSmoothingHalfWidth};
    }
    double at(const std::vector<std::int16_t>& data, long i) const {
        return i < -kMargin || i > len + kMargin ? 0.0 : data[static_cast<std::size_t>(i + kMargin)];
    }
};

DraftRenderSettings settingsFor(long len, long rate) {
    DraftRenderSettings s;
    s.tool = EditTool::Shift;
    s.sampleRate = rate;
    s.blendLength = std::lround(rate / 50.0);
    s.lengthSamples = len;
    s.firstY = 400;
    s.pixelsPerOctave = 264.0f;
    return s;
}

// The pure pass at both ends of the sample-rate range (the whole program's table is in
// tests/session/klang_test.cpp).
TEST(VoiceRender, ShiftsReachTheirPitchAndKeepTimingAndJoins) {
    struct Case { double semitones; double rate; };
    for (const Case c : {Case{2, 44100}, Case{-3, 44100}, Case{7, 44100}, Case{-3, 96000}, Case{7, 96000}}) {
        const double rate = c.rate;
        SCOPED_TRACE(testing::Message() << c.semitones << " at " << rate);
        VoiceWindow w(sungVowel(rate, 3.9, 196.0, 15.0, 0.55, 0.1, 12000.0));
        const long from = std::lround(0.6 * rate), to = std::lround(2.6 * rate);
        const float ratio = static_cast<float>(std::pow(2.0, c.semitones / 12.0));
        const auto [start, end] = w.shiftLine(from, to, ratio);
        DraftRenderObserver quiet;
        const DraftRenderResult r = renderVoicePass(w.curve(), w.source(), w.draft(), start, end,
                                                    settingsFor(w.len, static_cast<long>(rate)), quiet);
        ASSERT_EQ(r.outcome, DraftOutcome::Rendered);
        const auto out = [&](long i) { return w.at(w.draftData, i); };
        const auto in = [&](long i) { return w.at(w.sourceData, i); };
        // Pitch over the held part, frame by frame against the original at the same time.
        std::vector<double> errors;
        const long hold0 = from + 3000, hold1 = to - 1000, frame = std::lround(0.04 * rate);
        const long hop = std::lround(0.01 * rate);
        for (long k = hold0; k + frame < hold1; k += hop) {
            if (rms(in, k, k + frame) < 3000 || rms(out, k, k + frame) < 1000) continue;  // gaps between notes
            const double hzIn = measurePitchHz(in, k, frame, rate, 80, 700);
            const double hzOut = measurePitchHz(out, k, frame, rate, 80, 700);
            errors.push_back(cents(hzOut, hzIn) - 100.0 * c.semitones);
        }
        const std::vector<double> onIn = noteOnsets(in, hold0, hold1, rate);
        double worstOnset = 0;
        ASSERT_FALSE(onIn.empty());
        for (const double onset : onIn) worstOnset = std::max(worstOnset, std::fabs(attackLagSeconds(in, out, onset, rate)));
        const JoinFigures in0 = measureJoin(out, in, r.startIndex, r.startIndex + std::lround(0.02 * rate), rate);
        const JoinFigures out0 = measureJoin(out, in, r.endIndex - std::lround(0.02 * rate), r.endIndex, rate);
        std::printf("%.0f Hz shift %+g: pitch %.2f c (%zu frames), onsets %zu worst %.1f ms, join in %.1f dB HF %.2f dB level, join out %.1f dB HF %.2f dB level (at %.3f s)\n",
                    rate, c.semitones, median(errors), errors.size(), onIn.size(), 1000 * worstOnset,
                    in0.highBandRiseDb, in0.levelDb, out0.highBandRiseDb, out0.levelDb, r.endIndex / rate);
        EXPECT_LE(std::fabs(median(errors)), 5.0);
        EXPECT_LE(worstOnset, 0.010);
        EXPECT_LE(in0.highBandRiseDb, 6.0);
        EXPECT_LE(out0.highBandRiseDb, 6.0);
        EXPECT_LE(std::fabs(in0.levelDb), 1.0);
        EXPECT_LE(std::fabs(out0.levelDb), 1.0);
    }
}


TEST(VoiceRender, CrossfadeGainsKeepTheLevelInPhaseOrNot) {
    struct Case { const char* name; double ea, eb, cab; };
    for (const Case c : {Case{"equal, in phase", 1, 1, 1}, Case{"equal, unrelated", 1, 1, 0},
                         Case{"louder into softer, unrelated", 4, 1, 0}, Case{"half in phase", 1, 1, 0.5}}) {
        SCOPED_TRACE(c.name);
        for (const double w : {0.0, 0.25, 0.5, 0.75, 1.0}) {
            const CrossfadeGains g = levelKeepingCrossfade(w, c.ea, c.eb, c.cab);
            const double level = std::sqrt(g.a * g.a * c.ea + g.b * g.b * c.eb + 2 * g.a * g.b * c.cab);
            EXPECT_NEAR(level, (1 - w) * std::sqrt(c.ea) + w * std::sqrt(c.eb), 1e-9) << w;
            EXPECT_NEAR(g.a / (g.a + g.b), 1 - w, 1e-9) << w;  // the shape stays a straight crossfade
        }
    }
    // Opposite signals cannot be mixed to a level: the gain stays within 0.5 .. 2, never infinite.
    const CrossfadeGains g = levelKeepingCrossfade(0.5, 1, 1, -1);
    EXPECT_TRUE(std::isfinite(g.a) && g.a <= 1.0);
}

TEST(VoiceRender, AFlatCurveLeavesTheWindowAsItIs) {
    VoiceWindow w(sungVowel(44100, 2.0, 196.0, 15.0, 0.55, 0.1, 12000.0));
    DraftRenderObserver quiet;
    const DraftRenderResult r = renderVoicePass(w.curve(), w.source(), w.draft(), 20000, 60000, settingsFor(w.len, 44100), quiet);
    EXPECT_EQ(r.outcome, DraftOutcome::Rendered);
    EXPECT_EQ(r.startIndex, 20000);
    EXPECT_EQ(r.endIndex, 60000);
    EXPECT_EQ(r.timeOffset, 0);
    for (long i = 0; i <= w.len; ++i) ASSERT_EQ(w.at(w.draftData, i), w.at(w.sourceData, i)) << i;
}

// VIBRATO in Stimme: the pitch swings at the tape's vibrato rate (6.3 / 2 pi times the set rate)
// and depth (1 +- 0.15 (q - 1) with the line at q = 1.1), around the unchanged pitch.
TEST(VoiceRender, VibratoSwingsAtTheTapesRateAndDepth) {
    const double rate = 44100;
    const auto tone = sungTone(196.0, rate, 0.0, 12000.0);
    std::vector<double> samples(static_cast<std::size_t>(3.5 * rate));
    for (std::size_t k = 0; k < samples.size(); ++k) samples[k] = tone(static_cast<long>(k));
    VoiceWindow w(samples);
    const auto [start, end] = w.shiftLine(std::lround(0.5 * rate), std::lround(2.8 * rate), 1.1f);
    DraftRenderSettings s = settingsFor(w.len, static_cast<long>(rate));
    s.tool = EditTool::Vibrato;
    DraftRenderObserver quiet;
    ASSERT_EQ(renderVoicePass(w.curve(), w.source(), w.draft(), start, end, s, quiet).outcome, DraftOutcome::Rendered);
    const auto out = [&](long i) { return w.at(w.draftData, i); };
    const std::vector<double> track = pitchTrack(out, std::lround(0.8 * rate), std::lround(2.6 * rate), 441, 1323, rate, 100, 400);
    std::vector<double> sorted = track;
    std::sort(sorted.begin(), sorted.end());
    double mean = 0;
    for (double hz : track) mean += hz;
    mean /= static_cast<double>(track.size());
    EXPECT_NEAR(oscillationHz(track, 0.01), 5.0 * 6.3 / (2 * kPi), 0.15);
    // The swing between the 5th and the 95th percentile of the track (the shifter overshoots
    // a little at the turning points).
    const double swing = cents(sorted[sorted.size() * 95 / 100], sorted[sorted.size() * 5 / 100]);
    EXPECT_NEAR(swing, 1200 * std::log2(1.015 / 0.985), 10.0);
    EXPECT_NEAR(cents(mean, 196.0), 0.0, 3.0);
}

}  // namespace
}  // namespace melo
