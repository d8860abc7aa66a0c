// Known answers of the render pass: the tape-style read, the offsets it leaves, the right-edge
// refusal, the VIBRATO and DETUNE rules, the blend, the quiet end and what a user hears.
#include "engine/draft_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "engine/curve_smoothing.h"
#include "tests/engine/engine_signals.h"

namespace melo {
namespace {

using enginetest::fillSteadyTone;
using enginetest::zeroCrossingHz;

constexpr std::int16_t kGuard = 12345;
constexpr float kCurveGuard = 3.25f;
constexpr int kRate = 44100;
constexpr int kFirstY = 300;

// The arrays of one render: the unedited window and the draft with 2000-sample margins (the
// draft's margins hold guard values) and the curve over -1601 .. length + 1601.
struct RenderFixture {
    long len;
    OffsetArray<std::int16_t> source, draft;
    OffsetArray<float> curve;
    DraftRenderSettings settings;
    DraftRenderObserver quiet;

    explicit RenderFixture(long length) : len(length) {
        source.reset(-2000, len + 2000);
        draft.reset(-2000, len + 2000, kGuard);
        curve.reset(-1601, len + 1601, 1.0f);
        for (long i = len + 1; i <= len + 1601; ++i) curve[i] = kCurveGuard;
        settings.lengthSamples = len;
        settings.sampleRate = kRate;
        settings.blendLength = 882;
        settings.firstY = kFirstY;
        settings.pixelsPerOctave = static_cast<float>(381.0 * std::log(2.0));
        settings.korrektur = false;
        settings.lei = false;
    }
    DraftRenderResult render(long start, long end) {
        return renderDraftPass(curve, source, draft, start, end, settings, quiet);
    }
    void expectGuardsKept() const {
        for (long n = draft.first(); n < 0; ++n) ASSERT_EQ(draft[n], kGuard) << n;
        for (long n = len + 1; n <= draft.last(); ++n) ASSERT_EQ(draft[n], kGuard) << n;
        for (long n = len + 1; n <= curve.last(); ++n) ASSERT_EQ(curve[n], kCurveGuard) << n;
    }
};

TEST(DraftRender, UnitCurveGivesTheUneditedWindowExceptInTheBlend) {
    for (EditTool tool : {EditTool::Shift, EditTool::Tune, EditTool::Vibrato, EditTool::Detune}) {
        RenderFixture f(60000);
        fillSteadyTone(f.source, 220.0, kRate);
        f.settings.tool = tool;
        f.settings.korrektur = true;  // no drift: no jump
        f.settings.lei = true;        // no offset: no quiet search
        f.settings.randomPhase = 0.37f;
        const long start = 3000, end = 40000;
        const DraftRenderResult r = f.render(start, end);
        ASSERT_EQ(r.outcome, DraftOutcome::Rendered);
        EXPECT_EQ(r.timeOffset, 0);
        EXPECT_EQ(r.passes, 1);
        EXPECT_TRUE(r.marks.jumps.empty());
        double largest = 0.0;
        for (long n = 0; n <= f.len; ++n) {
            if (n >= end - 882 && n <= end) {
                if (std::abs(f.source[n]) < 2000) continue;
                const double weight = static_cast<double>(f.draft[n]) / f.source[n];
                ASSERT_GE(weight, 0.999) << n;
                ASSERT_LE(weight, 1.0925) << n;  // 1.0912 at most, and the rounding
                largest = std::max(largest, weight);
            } else {
                ASSERT_EQ(f.draft[n], f.source[n]) << "tool " << static_cast<int>(tool) << " at " << n;
            }
        }
        EXPECT_GT(largest, 1.08);  // the two weights add up to about 1.09 near d = 0.54
        EXPECT_EQ(f.draft[end], f.source[end]);
        f.expectGuardsKept();
    }
}

TEST(DraftRender, ConstantRatioLeavesItsTimeOffset) {
    struct Case { float ratio; long n; std::int32_t offset; };
    for (const Case c : {Case{2.0f, 5000, 5000}, Case{1.5f, 4000, 2000}, Case{0.5f, 5000, -2500}, Case{0.75f, 4000, -1000}}) {
        RenderFixture f(40000);
        fillSteadyTone(f.source, 220.0, kRate);
        for (long i = 0; i <= f.len; ++i) f.curve[i] = c.ratio;
        const long start = 2000, end = start + c.n - 1;
        const DraftRenderResult r = f.render(start, end);
        ASSERT_EQ(r.outcome, DraftOutcome::Rendered);
        EXPECT_EQ(r.timeOffset, c.offset) << c.ratio;
        EXPECT_DOUBLE_EQ(r.readPos, start - 1 + c.ratio * c.n);
        // The red bars span from the read position to the end of the stretch.
        ASSERT_EQ(r.marks.offsetBars.size(), 2u);
        const int a = static_cast<int>(std::lround(26.0 + 774.0 * r.readPos / f.len));
        const int b = static_cast<int>(std::lround(26.0 + 774.0 * end / f.len));
        EXPECT_EQ(r.marks.offsetBars[0].x0, std::min(a, b));
        EXPECT_EQ(r.marks.offsetBars[0].x1, std::max(a, b));
        EXPECT_EQ(r.marks.offsetBars[0].y0, kFirstY - 9);
        EXPECT_EQ(r.marks.offsetBars[0].y1, kFirstY - 3);
        EXPECT_EQ(r.marks.offsetBars[1].y0, kFirstY + 3);
        EXPECT_EQ(r.marks.offsetBars[1].colour, 39);
        f.expectGuardsKept();
    }
}

TEST(DraftRender, ReadPositionAtTheRightEdgeIsRefused) {
    // Ratio 2 from `start`: after output i the base index is 2 i - start + 1.
    struct Case { long start, end; DraftOutcome outcome; };
    for (const Case c : {Case{4000, 6996, DraftOutcome::Rendered},  // last base index 9993 = len - 7
                         Case{4001, 6997, DraftOutcome::Refused}}) {  // reaches 9994 = len - 6
        RenderFixture f(10000);
        fillSteadyTone(f.source, 220.0, kRate);
        for (long i = 0; i <= f.len; ++i) f.curve[i] = 2.0f;
        const DraftRenderResult r = f.render(c.start, c.end);
        EXPECT_EQ(r.outcome, c.outcome) << c.start;
        f.expectGuardsKept();
    }
}

TEST(DraftRender, BarsOnHalfPixelsRoundAwayFromZero) {
    // A window of 15480 samples puts index n at column 26 + n / 20 (the green bars at 25 + n / 20),
    // so some ends fall on half pixels; a drawn coordinate rounds its halves up.
    {
        RenderFixture f(15480);
        fillSteadyTone(f.source, 220.0, kRate);
        const DraftRenderResult r = f.render(1000, 4010);  // curve 1.0: the read position ends at 4010
        ASSERT_EQ(r.outcome, DraftOutcome::Rendered);
        ASSERT_EQ(r.marks.offsetBars.size(), 2u);
        for (const DraftBox& bar : r.marks.offsetBars) {
            EXPECT_EQ(bar.x0, 227);  // 26 + 200.5
            EXPECT_EQ(bar.x1, 227);
        }
    }
    {
        RenderFixture f(15480);
        fillSteadyTone(f.source, 220.0, kRate);
        const long start = 1000, end = 4037;
        for (long n = end + 50; n <= f.source.last(); ++n) f.source[n] = 0;
        for (long k = 0; k < 6; ++k) f.curve[start + 500 + k] = 2.0f;  // a small offset, searched
        f.settings.lei = true;
        const DraftRenderResult r = f.render(start, end);
        ASSERT_EQ(r.outcome, DraftOutcome::Rendered);
        ASSERT_EQ(r.endIndex, end + 100 + 882 + 331);  // q = 5350
        ASSERT_EQ(r.marks.quietBars.size(), 2u);
        for (const DraftBox& bar : r.marks.quietBars) EXPECT_EQ(bar.x0, 293);  // 25 + 267.5
    }
}

TEST(DraftRender, StretchIsClampedToTheWindow) {
    RenderFixture f(10000);
    const DraftRenderResult r = f.render(1, 9999);
    EXPECT_EQ(r.startIndex, 4);
    EXPECT_EQ(r.endIndex, 9900);
}

TEST(DraftRender, CurveEntriesThatAreNoSpeedPlayAsUnedited) {
    RenderFixture f(10000);
    fillSteadyTone(f.source, 220.0, kRate);
    f.curve[3000] = std::nanf("");
    f.curve[3001] = 0.0f;
    f.curve[3002] = -2.0f;
    f.curve[3003] = std::numeric_limits<float>::infinity();
    const DraftRenderResult r = f.render(2000, 6000);
    ASSERT_EQ(r.outcome, DraftOutcome::Rendered);
    EXPECT_EQ(r.timeOffset, 0);
    EXPECT_EQ(f.draft[4000], f.source[4000]);
    f.expectGuardsKept();
}

TEST(DraftRender, NoSpeedEntriesPlayAsUneditedWithEveryTool) {
    // DETUNE takes its gain from the entry at the read position, VIBRATO its depth from the entry
    // at the output index (a depth of 0 or an infinite one is a real, if wild, vibrato, so only
    // NaN is no depth there). What plays is what would play on 1.0: unit gain, no vibrato.
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    struct Case { EditTool tool; std::vector<float> entries; };
    for (const Case& c : {Case{EditTool::Shift, {nan, 0.0f, -2.0f, inf}}, Case{EditTool::Tune, {nan, 0.0f, -2.0f, inf}},
                          Case{EditTool::Detune, {nan, 0.0f, -2.0f, inf}}, Case{EditTool::Vibrato, {nan, nan}}}) {
        RenderFixture f(10000);
        fillSteadyTone(f.source, 220.0, kRate);
        f.settings.tool = c.tool;
        for (std::size_t k = 0; k < c.entries.size(); ++k) f.curve[3000 + static_cast<long>(k)] = c.entries[k];
        const DraftRenderResult r = f.render(2000, 6000);
        ASSERT_EQ(r.outcome, DraftOutcome::Rendered);
        EXPECT_EQ(r.timeOffset, 0);
        for (long n = 2990; n <= 3020; ++n) ASSERT_EQ(f.draft[n], f.source[n]) << static_cast<int>(c.tool) << " at " << n;
        if (c.tool == EditTool::Vibrato) {
            for (const DraftPixel& p : r.marks.pixels) ASSERT_EQ(p.y, kFirstY) << p.x;  // step 1.0 plots on the first point's row
        }
        f.expectGuardsKept();
    }
}

TEST(DraftRender, VibratoStepSwingsWithTheCurveAndNeverRunsBackwards) {
    const float p = vibratoPhaseStep(5.0f, kRate);
    EXPECT_NEAR(p, 5.0 / 7000.0, 1e-9);
    double low = 2.0, high = 0.0;
    for (long i = 0; i < 400000; ++i) {
        const double step = vibratoStep(i, 1.1f, 1, 0.37f, p);
        low = std::min(low, step), high = std::max(high, step);
    }
    EXPECT_NEAR(low, 0.983, 0.001);
    EXPECT_NEAR(high, 1.017, 0.001);
    EXPECT_EQ(vibratoStep(12345, 1.0f, 4, 0.9f, p), 1.0);  // a line on its first point: no vibrato

    // At i = 2000 with phase step 3 pi / 4000 and random phase 990 pi / 4000 the vibrato is at
    // its trough and the wobble at its peak: step = 1 - 0.15 w 1.12 (q - 1). Only a step at
    // or below 0 is held at 0.05; any step above 0 plays as it is, however slow.
    const float trough = static_cast<float>(3.0 * std::numbers::pi / 4000.0);
    const float peak = static_cast<float>(990.0 * std::numbers::pi / 4000.0);
    struct Case { float q; int w; double step; };
    for (const Case c : {Case{1.1f, 1, 0.9832}, Case{2.46f, 1, 0.7547}, Case{2.46f, 4, 0.0188},
                         Case{2.48f, 4, 0.0054}, Case{2.5f, 4, 0.05}, Case{6.06f, 4, 0.05}}) {
        EXPECT_NEAR(vibratoStep(2000, c.q, c.w, peak, trough), c.step, 0.0001) << "q " << c.q << ", strength " << c.w;
    }
    // Strength 4 on a line 2.6 octaves up would swing the step far below 0: the tape slows
    // down but never stops or runs backwards.
    for (long i = 0; i < 100000; ++i) ASSERT_GT(vibratoStep(i, 6.06f, 4, 0.9f, p), 0.0) << i;
}

TEST(DraftRender, VibratoSoftLimit) {
    struct Case { long in, out; };
    for (const Case c : {Case{0, 0}, Case{29000, 29000}, Case{29001, 29000}, Case{30001, 29500}, Case{36520, 32760},
                         Case{50000, 32760}, Case{-29001, -29000}, Case{-30001, -29500}, Case{-50000, -32760}}) {
        EXPECT_EQ(vibratoSoftLimit(c.in), c.out) << c.in;
    }
}

TEST(DraftRender, DetuneGain) {
    struct Case { double e, gain; };
    for (const Case c : {Case{1.0, 1.0}, Case{0.95, 0.615}, Case{1.05, 0.6175}, Case{0.9365, 0.6}, Case{1.07, 0.6},
                         Case{0.99, 1.0 - 100.0 * 0.01 * 0.117}, Case{1.14, 1.0}, Case{0.873, 1.0},
                         Case{0.5, 1.0}, Case{1.5, 1.0}}) {  // beyond both parabolas: never above 1
        EXPECT_NEAR(detuneGain(c.e), c.gain, 1e-12) << c.e;
    }
    // Through the pass: a constant signal read at ratio 0.95 comes out at 0.615 of its level.
    RenderFixture f(20000);
    for (long n = f.source.first(); n <= f.source.last(); ++n) f.source[n] = 10000;
    for (long i = 0; i <= f.len; ++i) f.curve[i] = 0.95f;
    f.settings.tool = EditTool::Detune;
    ASSERT_EQ(f.render(1000, 15000).outcome, DraftOutcome::Rendered);
    EXPECT_EQ(f.draft[5000], 6150);
    EXPECT_EQ(f.draft[999], 10000);
}

// A SHIFT line as the capture and the finish make it: a short rise from the first point to
// `ratio`, held there, then the tail and the smoothing.
void drawHeldLine(OffsetArray<float>& curve, long start, long end, float ratio, long& widenedStart, long& widenedEnd) {
    fillEditSegment(curve, start, start + 300, 1.0f, ratio);
    fillEditSegment(curve, start + 301, end, ratio, ratio);
    const long tailEnd = fillEditTail(curve, end, ratio);
    smoothEditCurve(curve, start, tailEnd);
    widenedStart = start - 800;
    widenedEnd = tailEnd + 800;
}

TEST(DraftRender, RenderedPitchFollowsTheLine) {
    const float ppo = static_cast<float>(381.0 * std::log(2.0));
    struct Case { const char* name; float ratio; bool korrektur; };
    const float fifth = std::exp2(std::nearbyint(ppo * 7.0f / 12.0f) / ppo);  // 154 rows up
    for (const Case c : {Case{"octave", 2.0f, false}, Case{"octave, corrected", 2.0f, true},
                         Case{"fifth", fifth, false}, Case{"fifth, corrected", fifth, true}}) {
        RenderFixture f(200000);
        fillSteadyTone(f.source, 220.0, kRate);
        f.settings.korrektur = c.korrektur;
        long start = 0, end = 0;
        drawHeldLine(f.curve, 5000, 45000, c.ratio, start, end);
        const DraftRenderResult r = f.render(start, end);
        ASSERT_EQ(r.outcome, DraftOutcome::Rendered) << c.name;
        // The curve is read at the read position, which runs ahead of the output without the
        // correction: by output 20000 it has read about 35000 samples, still on the held part.
        const double hz = zeroCrossingHz(f.draft, 8000, 20000, kRate);
        EXPECT_NEAR(hz / 220.0, c.ratio, 0.01 * c.ratio) << c.name;
        EXPECT_NEAR(zeroCrossingHz(f.draft, 100000, 150000, kRate), 220.0, 2.2) << c.name;  // behind the stretch
        EXPECT_EQ(c.korrektur, !r.marks.jumps.empty()) << c.name;
    }
    EXPECT_NEAR(fifth, 1.5f, 0.01f);
}

TEST(DraftRender, QuietEndMovesTheBlendIntoSilence) {
    // A short burst of ratio 2 leaves a small offset; behind the line the track is silent.
    struct Case { float ratio; long burst; bool searched; };
    for (const Case c : {Case{2.0f, 4, false},  // offset 2: no search
                         Case{2.0f, 6, true},   // offset 3
                         Case{0.5f, 8, true}}) {  // a lag, searched with its magnitude
        RenderFixture f(100000);
        fillSteadyTone(f.source, 220.0, kRate);
        const long start = 10000, end = 30000;
        for (long n = end + 50; n <= f.source.last(); ++n) f.source[n] = 0;
        for (long k = 0; k < c.burst; ++k) f.curve[start + 1000 + k] = c.ratio;
        f.settings.lei = true;
        const DraftRenderResult r = f.render(start, end);
        ASSERT_EQ(r.outcome, DraftOutcome::Rendered);
        const long o = std::labs(r.timeOffset);
        if (!c.searched) {
            EXPECT_EQ(o, 2);
            EXPECT_EQ(r.passes, 1);
            EXPECT_EQ(r.lineEnd, 0);
            EXPECT_EQ(r.endIndex, end);
            EXPECT_TRUE(r.marks.quietBars.empty());
            continue;
        }
        EXPECT_GE(o, 3);
        EXPECT_EQ(r.passes, 2);
        EXPECT_EQ(r.lineEnd, end);
        const long q = end + 100 + 882 + 662 / 2;  // the first candidate; w = round(0.015 * 44100)
        EXPECT_EQ(r.endIndex, q);
        EXPECT_EQ(r.quietEnd.candidate, end + 100);
        ASSERT_EQ(r.marks.quietBars.size(), 2u);
        const DraftBox& bar = r.marks.quietBars[0];
        EXPECT_EQ(bar.x0, static_cast<int>(std::lround(25.0 + 774.0 * q / f.len)));
        EXPECT_EQ(bar.x1, static_cast<int>(std::lround(27.0 + 774.0 * (q + o) / f.len)));
        EXPECT_EQ(bar.y0, kFirstY + 3);
        EXPECT_EQ(bar.y1, kFirstY + 6);
        EXPECT_EQ(r.marks.quietBars[1].y0, kFirstY - 6);
        EXPECT_EQ(bar.colour, 2);
        EXPECT_EQ(r.marks.offsetBars.size(), 4u);  // red bars after both passes
        // Behind the drawn end the offset stays as it was, up to the blend before q.
        const double shift = r.readPos - q;
        for (long i = start + 2000; i < q - 882; ++i) {
            const double at = i + shift;
            const long D = static_cast<long>(std::floor(at + 0.05));
            const double t = at - D;
            ASSERT_EQ(f.draft[i], std::nearbyint(f.source[D] * (1 - t) + f.source[D + 1] * t)) << i;
        }
        EXPECT_EQ(f.draft[q], f.source[q]);
        for (long i = end; i <= f.len; ++i) ASSERT_EQ(f.curve[i], 1.0f) << i;
        f.expectGuardsKept();
    }
}

TEST(DraftRender, QuietEndWritesNoCurveBeyondItsRange) {
    // The longest window with a curve that ends well before the window does (its old size): the
    // quiet end sets 1.0 only where the curve exists; the guard behind it stays.
    const long len = 21L * kRate;
    RenderFixture f(len);
    fillSteadyTone(f.source, 220.0, kRate);
    const long lineStart = 860000, lineEnd = static_cast<long>(0.95 * len);
    for (long n = lineEnd + 2000; n <= f.source.last(); ++n) f.source[n] = 0;
    const long curveLast = lineEnd + 3400 + 1601;
    std::vector<float> storage(static_cast<std::size_t>(curveLast + 1601 + 1 + 64), kCurveGuard);
    IndexedSpan<float> curve(storage.data(), -1601, curveLast);
    long start = 0, end = 0;
    for (long i = curve.first(); i <= curve.last(); ++i) curve[i] = 1.0f;
    fillEditSegment(curve, lineStart, lineEnd, 1.0f, 1.02f);
    end = fillEditTail(curve, lineEnd, 1.02f);
    smoothEditCurve(curve, lineStart, end);
    start = lineStart - 800, end += 800;
    f.settings.lei = true;
    f.settings.korrektur = true;
    const DraftRenderResult r = renderDraftPass(curve, f.source, f.draft, start, end, f.settings, f.quiet);
    ASSERT_EQ(r.outcome, DraftOutcome::Rendered);
    ASSERT_EQ(r.passes, 2);
    EXPECT_GT(r.endIndex, end);
    for (std::size_t g = storage.size() - 64; g < storage.size(); ++g) ASSERT_EQ(storage[g], kCurveGuard);
}

// Abandons at the first progress call after `at`; counts the calls.
struct AbandonAt : DraftRenderObserver {
    long at;
    long calls = 0, lastIndex = -1;
    explicit AbandonAt(long i) : at(i) {}
    bool progress(long i, const DraftMarks&) override {
        ++calls;
        lastIndex = i;
        return i >= at;
    }
};

TEST(DraftRender, ObserverSeesEvery30thSampleAndCanAbandon) {
    RenderFixture f(30000);
    fillSteadyTone(f.source, 220.0, kRate);
    AbandonAt observer(1e9);
    const DraftRenderResult r = renderDraftPass(f.curve, f.source, f.draft, 1001, 20000, f.settings, observer);
    EXPECT_EQ(r.outcome, DraftOutcome::Rendered);
    EXPECT_EQ(observer.calls, 1 + (19980 - 1020) / 30 + 1);  // the first sample, then 1020 .. 19980
    EXPECT_EQ(r.marks.pixels.size(), static_cast<std::size_t>(observer.calls - 1));
    EXPECT_EQ(r.marks.pixels.front().x, static_cast<int>(std::nearbyint(26.0 + 772.0 * 1020 / 30000)));
    EXPECT_EQ(r.marks.pixels.front().y, kFirstY);
    EXPECT_EQ(r.marks.pixels.front().colour, 15);

    AbandonAt stop(6000);
    EXPECT_EQ(renderDraftPass(f.curve, f.source, f.draft, 1001, 20000, f.settings, stop).outcome, DraftOutcome::Abandoned);
    EXPECT_EQ(stop.lastIndex, 6000);
}

}  // namespace
}  // namespace melo
