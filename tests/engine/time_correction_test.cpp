// The jump search (stages, candidate order, gates) and the quiet end-point search, directly and
// inside the render pass.
#include "engine/time_correction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "engine/draft_render.h"
#include "tests/engine/engine_signals.h"

namespace melo {
namespace {

using enginetest::fillSteadyTone;

TEST(JumpSearch, ToleranceTablesAndMarkers) {
    const JumpToleranceTables& t = jumpToleranceTables();
    EXPECT_EQ(t.strict[0], 70);
    EXPECT_EQ(t.strict[40], 390);
    EXPECT_EQ(t.wide[83], 1345);
    EXPECT_EQ(t.tolerant[65], 1690);
    EXPECT_EQ(t.tolerant[100], 2530);
    EXPECT_EQ(jumpMarkerStyle(JumpStage::Strict).colour, 145);
    EXPECT_EQ(jumpMarkerStyle(JumpStage::Wide).halfHeight, 4);
    EXPECT_EQ(jumpMarkerStyle(JumpStage::Tolerant).colour, 120);
}

// Silence around the read position and a level of `step` everywhere before readPos - 200: every
// backward candidate differs from the reference by `step` at each offset.
TEST(JumpSearch, StageFollowsHowFarTheCandidatesDiffer) {
    struct Case { int step; bool tol; JumpStage stage; };
    for (const Case c : {Case{50, false, JumpStage::Strict}, Case{70, false, JumpStage::Strict},
                         Case{71, false, JumpStage::Wide}, Case{100, false, JumpStage::Wide},
                         Case{120, false, JumpStage::None}, Case{120, true, JumpStage::Tolerant},
                         Case{131, true, JumpStage::None}}) {
        OffsetArray<std::int16_t> x(-2000, 12000, 0);
        const double readPos = 5000.0;
        for (long n = x.first(); n < 4800; ++n) x[n] = static_cast<std::int16_t>(c.step);
        const JumpSearchResult r = searchJump(x, 4000, 5000, readPos, 0, {kJumpRangeNormal, 190, c.tol});
        EXPECT_EQ(r.stage, c.stage) << c.step;
        if (c.stage != JumpStage::None) {
            EXPECT_EQ(r.target, 5000 - 710);  // the longest jump comes first
            EXPECT_FALSE(r.forward);
        }
    }
}

TEST(JumpSearch, LongestMatchingJumpFirstInBothDirections) {
    OffsetArray<std::int16_t> x(-2000, 30000);
    fillSteadyTone(x, 44100.0 / 100.0, 44100, 2000.0);  // 100 samples per period, flat everywhere
    struct Case { long i; double readPos; long range; bool forward; long target; };
    for (const Case c : {Case{9000, 10000.0, kJumpRangeNormal, false, 10000 - 700},
                         Case{9000, 10000.0, kJumpRangeBas, false, 10000 - 1300},
                         Case{11000, 10000.0, kJumpRangeNormal, true, 10000 + 700},
                         Case{11000, 10000.0, kJumpRangeBas, true, 10000 + 1300}}) {
        const long D = static_cast<long>(std::floor(c.readPos + 0.05));
        const JumpSearchResult r = searchJump(x, c.i, D, c.readPos, 0, {c.range, 380, false});
        EXPECT_EQ(r.stage, JumpStage::Strict);
        EXPECT_EQ(r.forward, c.forward);
        EXPECT_EQ(r.target, c.target) << c.i << " " << c.range;
    }
}

TEST(JumpSearch, GatesOfTheSearch) {
    OffsetArray<std::int16_t> x(-2000, 30000);
    fillSteadyTone(x, 441.0, 44100, 2000.0);
    const JumpSearchSettings s{kJumpRangeNormal, 380, false};
    EXPECT_NE(searchJump(x, 9299, 10000, 10000.0, 0, s).stage, JumpStage::None);     // drift 701
    EXPECT_EQ(searchJump(x, 9300, 10000, 10000.0, 0, s).stage, JumpStage::None);     // drift 700
    EXPECT_NE(searchJump(x, 10702, 10000, 10000.0, 0, s).stage, JumpStage::None);    // lag: D + 1 < i - 700
    EXPECT_EQ(searchJump(x, 10701, 10000, 10000.0, 0, s).stage, JumpStage::None);
    EXPECT_EQ(searchJump(x, 9000, 10000, 10000.0, 9000, s).stage, JumpStage::None);  // not past the next jump index
    EXPECT_NE(searchJump(x, 9000, 10000, 10000.0, 8999, s).stage, JumpStage::None);
    // Flatness: neighbours differing by flatLimit or more never start a jump.
    OffsetArray<std::int16_t> steep = x;
    steep[10000] = 0, steep[10001] = 190;
    EXPECT_EQ(searchJump(steep, 9000, 10000, 10000.0, 0, {kJumpRangeNormal, 190, false}).stage, JumpStage::None);
    // Near the array's ends no comparison reads outside it.
    OffsetArray<std::int16_t> shortWindow(0, 1500, 0);
    EXPECT_EQ(searchJump(shortWindow, 100, 1400, 1400.0, 0, {kJumpRangeBas, 380, true}).stage, JumpStage::Strict);
    EXPECT_GE(searchJump(shortWindow, 100, 1400, 1400.0, 0, {kJumpRangeBas, 380, true}).target, 83);
}

// The search written as plainly as it reads: every stage over every candidate in order, every
// offset compared, halves rounded to even.
JumpSearchResult literalJumpSearch(const OffsetArray<std::int16_t>& x, long i, long D, double readPos, long nextJump,
                                   const JumpSearchSettings& s) {
    JumpSearchResult none;
    if (!(i > nextJump) || !(std::abs(x[D] - x[D + 1]) < s.flatLimit)) return none;
    const bool backward = D > i + 700, forward = !backward && D + 1 < i - 700;
    if (!backward && !forward) return none;
    struct Stage { JumpStage stage; int kFirst, kLast, base, slope; };
    const Stage stages[] = {{JumpStage::Strict, -10, 40, 70, 8}, {JumpStage::Wide, -5, 83, 100, 15},
                            {JumpStage::Tolerant, -5, 65, 130, 24}};
    for (const Stage& st : stages) {
        if (st.stage == JumpStage::Tolerant && !s.tol) break;
        const long from = backward ? std::lrint(readPos - s.range) : std::lrint(readPos + s.range);
        const long to = backward ? std::lrint(readPos - 300) : std::lrint(readPos + 300);
        for (long j = from; backward ? j <= to : j >= to; j += backward ? 1 : -1) {
            bool match = true;
            for (int k = st.kFirst; k <= st.kLast && match; ++k)
                match = std::abs(x[std::lrint(readPos - k)] - x[j - k]) <= st.base + st.slope * std::abs(k);
            if (match) return {st.stage, j, forward};
        }
    }
    return none;
}

TEST(JumpSearch, FastSearchFindsWhatTheLiteralSearchFinds) {
    // Noise of several levels; the last kind lifts everything more than 200 samples from the
    // read position by 150, which only the tolerant stage accepts.
    std::mt19937 random(5);
    int jumps[4] = {};
    for (int level : {40, 70, 90, 110, 400, -20}) {
        OffsetArray<std::int16_t> noise(-2000, 12000);
        std::uniform_int_distribution<int> value(-std::abs(level), std::abs(level));
        for (long n = noise.first(); n <= noise.last(); ++n) noise[n] = static_cast<std::int16_t>(value(random));
        for (int trial = 0; trial < 300; ++trial) {
            const double readPos = 3000 + static_cast<double>(random() % 12000) / 2.0;  // halves too
            OffsetArray<std::int16_t> x = noise;
            if (level < 0)
                for (long n = x.first(); n <= x.last(); ++n)
                    if (std::abs(n - readPos) > 200) x[n] = static_cast<std::int16_t>(x[n] + 150);
            const long D = static_cast<long>(std::floor(readPos + 0.05));
            const long i = trial % 2 ? D - 800 : D + 800;
            const JumpSearchSettings s{trial % 3 ? kJumpRangeNormal : kJumpRangeBas, trial % 5 ? 380 : 190, trial % 4 != 0};
            const JumpSearchResult fast = searchJump(x, i, D, readPos, 0, s), literal = literalJumpSearch(x, i, D, readPos, 0, s);
            ASSERT_EQ(fast.stage, literal.stage) << level << " " << readPos;
            ASSERT_EQ(fast.target, literal.target) << level << " " << readPos;
            ASSERT_EQ(fast.forward, literal.forward);
            ++jumps[static_cast<int>(fast.stage)];
        }
    }
    for (int stage = 0; stage < 4; ++stage) EXPECT_GT(jumps[stage], 10) << stage;  // every outcome was met
}

// A steady periodic signal raised by a fifth over a long stretch, with KORREKTUR on.
struct RaisedTone {
    OffsetArray<std::int16_t> source, draft;
    OffsetArray<float> curve;
    DraftRenderSettings s;
    static constexpr long kLen = 200000, kStart = 2000, kEnd = 120000;

    RaisedTone() {
        source.reset(-2000, kLen + 2000);
        draft.reset(-2000, kLen + 2000);
        curve.reset(-1601, kLen + 1601, 1.0f);
        fillSteadyTone(source, 187.3, 44100, 6000.0);
        for (long i = kStart; i <= kLen; ++i) curve[i] = 1.5f;
        s.lengthSamples = kLen;
        s.firstY = 300;
        s.pixelsPerOctave = 264.0f;
        s.lei = false;
    }
    DraftRenderResult render() {
        DraftRenderObserver none;
        return renderDraftPass(curve, source, draft, kStart, kEnd, s, none);
    }
};

TEST(JumpSearch, RaisedToneJumpsBackInStrictStepsFarApart) {
    RaisedTone t;
    const DraftRenderResult r = t.render();
    ASSERT_EQ(r.outcome, DraftOutcome::Rendered);
    ASSERT_GT(r.marks.jumps.size(), 20u);
    long previous = 0;
    for (const DraftJump& j : r.marks.jumps) {
        EXPECT_EQ(j.stage, JumpStage::Strict);
        EXPECT_FALSE(j.forward);
        EXPECT_EQ(j.marker.colour, 145);
        EXPECT_EQ(j.marker.y0, 297);
        EXPECT_EQ(j.marker.y1, 303);
        EXPECT_EQ(j.marker.x1 - j.marker.x0, 1);
        EXPECT_GT(std::floor(j.from + 0.05), j.outputIndex + 700);  // drift beyond 700 first
        EXPECT_GE(j.from - j.to, 300);
        EXPECT_LE(j.from - j.to, 711);
        if (previous != 0) {
            EXPECT_GT(j.outputIndex, previous + 1130);
        }
        previous = j.outputIndex;
    }
    EXPECT_GT(r.marks.jumps.front().outputIndex, RaisedTone::kStart + 230);

    RaisedTone uncorrected;
    uncorrected.s.korrektur = false;
    const DraftRenderResult plain = uncorrected.render();
    EXPECT_TRUE(plain.marks.jumps.empty());
    EXPECT_NEAR(plain.timeOffset, (RaisedTone::kEnd - RaisedTone::kStart) / 2, 2);
    EXPECT_LT(std::abs(r.timeOffset), plain.timeOffset / 20);
}

TEST(JumpSearch, BasMakesTheFirstJumpLonger) {
    RaisedTone normal, bas;
    bas.s.bas = true;
    const DraftRenderResult a = normal.render(), b = bas.render();
    ASSERT_FALSE(a.marks.jumps.empty());
    ASSERT_FALSE(b.marks.jumps.empty());
    const double first = a.marks.jumps.front().from - a.marks.jumps.front().to;
    const double firstBas = b.marks.jumps.front().from - b.marks.jumps.front().to;
    EXPECT_LE(first, 711);
    EXPECT_GT(firstBas, 1000);
    EXPECT_LE(firstBas, 1311);
}

TEST(JumpSearch, FlaOnQualifiesFewerPlaces) {
    // A tone steep enough that its neighbours differ by up to about 330: with FLA on (190) only
    // the flatter part of each period may start a jump.
    OffsetArray<std::int16_t> x(-2000, 40000);
    fillSteadyTone(x, 441.0, 44100, 9000.0);
    int fla = 0, noFla = 0;
    for (long k = 0; k < 2000; ++k) {
        const double readPos = 20000.0 + k;
        const long D = static_cast<long>(readPos);
        fla += searchJump(x, D - 1000, D, readPos, 0, {kJumpRangeNormal, 190, false}).stage != JumpStage::None;
        noFla += searchJump(x, D - 1000, D, readPos, 0, {kJumpRangeNormal, 380, false}).stage != JumpStage::None;
    }
    EXPECT_GT(fla, 0);
    EXPECT_LT(fla, noFla * 3 / 4);
    EXPECT_GT(noFla, 1000);
}

// Quiet end-point search over a window whose samples behind the line are given.
struct QuietCase {
    const char* name;
    long offset;
    int level;        // |x| behind the line
    bool found;
    long candidate;   // s relative to the line's end
};

TEST(QuietEnd, SearchesQuietPlacesBehindTheLine) {
    const long len = 100000, end = 40000, rate = 44100, blend = 882;
    for (const QuietCase c : {QuietCase{"offset 2", 2, 0, false, 0}, QuietCase{"offset 3", 3, 0, true, 100},
                              QuietCase{"lag of 3", -3, 0, true, 100}, QuietCase{"offset 3, level 1", 3, 1, true, 100},
                              QuietCase{"offset 3, less quiet", 3, 3, true, 100},  // level 1548: second stage
                              QuietCase{"offset 3, too loud", 3, 5, false, 0},
                              QuietCase{"0.4 s", 17640, 0, false, 0}, QuietCase{"just below 0.4 s", 17639, 0, true, 100}}) {
        OffsetArray<std::int16_t> x(-2000, len + 2000, 8000);
        for (long n = end + 1; n <= x.last(); ++n) x[n] = static_cast<std::int16_t>(n % 2 ? c.level : -c.level);
        const QuietEndResult r = findQuietEnd(x, c.offset, end, len, rate, blend);
        EXPECT_EQ(r.found, c.found) << c.name;
        EXPECT_EQ(r.offset, std::labs(c.offset));
        EXPECT_EQ(r.window, 662);
        if (c.found) {
            EXPECT_EQ(r.candidate, end + c.candidate) << c.name;
            EXPECT_EQ(r.quietEnd, end + c.candidate + blend + 331) << c.name;
        }
    }
}

TEST(QuietEnd, VeryQuietPlaceWinsOverAnEarlierLessQuietOne) {
    const long len = 100000, end = 40000;
    OffsetArray<std::int16_t> x(-2000, len + 2000, 8000);
    for (long n = end + 1; n <= x.last(); ++n) x[n] = n < 50000 ? 3 : 0;
    const QuietEndResult r = findQuietEnd(x, 3, end, len, 44100, 882);
    ASSERT_TRUE(r.found);
    // Level round(sum / 3) < 1400 needs fewer than 1400 samples of 3 in the window: the first
    // candidate is 48700 (1300 of them, level 1300); 48600 has level 1400.
    EXPECT_EQ(r.candidate, 48700);
}

TEST(QuietEnd, PeakLimitAndTheSearchRange) {
    const long len = 100000, end = 40000;
    // Clicks of 9000 every 50 samples: peak round(9000 / 4) = 2250, too high for "very quiet"
    // but quiet enough for the second stage (level 459 with o = 1000).
    OffsetArray<std::int16_t> clicks(-2000, len + 2000, 0);
    for (long n = end + 1; n <= clicks.last(); n += 50) clicks[n] = 9000;
    for (long n = end + 1; n < end + 300; ++n) clicks[n] = 20000;
    QuietEndResult r = findQuietEnd(clicks, 1000, end, len, 44100, 882);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.candidate, end + 300);
    clicks[end + 300 + 1000] = 30000;  // a loud click inside every near window moves it on
    r = findQuietEnd(clicks, 1000, end, len, 44100, 882);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.candidate, end + 1400);

    // The last candidate is round(len - L - rate / 10); L = 882 + 3 + 662.
    OffsetArray<std::int16_t> silent(-2000, len + 2000, 0);
    const long lastCandidate = len - (882 + 3 + 662) - 4410;
    EXPECT_TRUE(findQuietEnd(silent, 3, lastCandidate - 100, len, 44100, 882).found);
    EXPECT_FALSE(findQuietEnd(silent, 3, lastCandidate - 99, len, 44100, 882).found);
}

}  // namespace
}  // namespace melo
