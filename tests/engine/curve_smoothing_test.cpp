// Segments, tail and the 1601-sample moving average of the edit curve.
#include "engine/curve_smoothing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "platform/offset_array.h"

namespace melo {
namespace {

TEST(EditSegment, StraightLineWithRealFractions) {
    OffsetArray<float> curve(-10, 100, 1.0f);
    fillEditSegment(curve, 10, 13, 1.0f, 2.0f);
    // A division in integers would give 1, 1, 1, 2 here.
    EXPECT_FLOAT_EQ(curve[10], 1.0f);
    EXPECT_FLOAT_EQ(curve[11], 4.0f / 3.0f);
    EXPECT_FLOAT_EQ(curve[12], 5.0f / 3.0f);
    EXPECT_FLOAT_EQ(curve[13], 2.0f);
    EXPECT_FLOAT_EQ(curve[14], 1.0f);

    fillEditSegment(curve, 20, 20, 1.0f, 1.5f);  // one index: the new point's ratio
    EXPECT_FLOAT_EQ(curve[20], 1.5f);
    fillEditSegment(curve, 31, 30, 1.0f, 3.0f);  // behind a clamped segment: empty
    EXPECT_FLOAT_EQ(curve[30], 1.0f);
    EXPECT_FLOAT_EQ(curve[31], 1.0f);
    fillEditSegment(curve, 90, 200, 1.0f, 3.0f);  // reaches past the curve: written up to its end
    EXPECT_GT(curve[100], 1.0f);
}

TEST(EditTail, LengthFromTheLastRatio) {
    struct Case { float ratio; long length; };
    for (const Case c : {Case{1.0f, 1700}, Case{0.5f, 2550}, Case{1.5f, 2550}, Case{2.0f, 3400},
                         Case{1.99f, 3383}, Case{6.0f, 10200}, Case{30.0f, 32767}}) {
        EXPECT_EQ(editTailLength(c.ratio), c.length) << c.ratio;
    }
}

TEST(EditTail, FallsSteeplyFromTheLastRatioToExactlyOne) {
    OffsetArray<float> curve(-1601, 10000, 0.0f);
    const long end = fillEditTail(curve, 999, 2.0f);
    ASSERT_EQ(end, 999 + 3400);
    EXPECT_FLOAT_EQ(curve[1000], 2.0f);
    EXPECT_FLOAT_EQ(curve[end], 1.0f);
    // Half way along the tail: 1 + 0.5^1.7 (real fractions, exponent 1.7).
    const long mid = 1000 + 3399 / 2;
    const double f = static_cast<double>(end - mid) / 3399.0;
    EXPECT_NEAR(curve[mid], 1.0 + std::pow(f, 1.7), 1e-6);
    EXPECT_LT(curve[mid], 1.35f);  // below the straight line's 1.5: steep first, flat at the end
    for (long i = 1001; i <= end; ++i) ASSERT_LE(curve[i], curve[i - 1]) << i;
    EXPECT_EQ(curve[end + 1], 0.0f);  // nothing written behind the tail

    OffsetArray<float> down(0, 5000, 0.0f);
    const long downEnd = fillEditTail(down, 100, 0.5f);
    EXPECT_FLOAT_EQ(down[101], 0.5f);
    EXPECT_FLOAT_EQ(down[downEnd], 1.0f);
}

// A line with corners, segments and a tail, as the capture leaves it.
void drawLine(OffsetArray<float>& curve, long start, long& end, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> ratio(0.5f, 2.5f);
    float previous = 1.0f;
    long from = start;
    while (from < end) {
        const long to = std::min(end, from + 200 + static_cast<long>(random() % 3000));
        const float r = ratio(random);
        fillEditSegment(curve, from, to, previous, r);
        previous = r;
        from = to + 1;
    }
    end = fillEditTail(curve, end, previous);
}

TEST(EditSmoothing, FastSumsEqualTheLiteralSumsBitForBit) {
    struct Case { long start, lineLength; int threads; };
    for (const Case c : {Case{20, 1, 1}, Case{20, 37, 1}, Case{500, 5000, 1}, Case{20, 60000, 3},
                         Case{3000, 200000, 0}}) {
        OffsetArray<float> fast(-1601, c.start + c.lineLength + 40000, 7.0f);  // junk outside the line
        long end = c.start + c.lineLength;
        drawLine(fast, c.start, end, static_cast<std::uint32_t>(c.lineLength));
        OffsetArray<float> literal = fast;
        smoothEditCurve(fast, c.start, end, c.threads);
        smoothEditCurveLiteral(literal, c.start, end);
        ASSERT_EQ(std::memcmp(fast.at(fast.first()), literal.at(literal.first()), fast.size() * sizeof(float)), 0)
            << "line of " << c.lineLength;
        // The literal sum itself, for a few outputs around the start, a corner and the end.
        for (long i : {c.start - 800, c.start, c.start + c.lineLength / 2, end, end + 800}) {
            OffsetArray<float> input = OffsetArray<float>(-1601, fast.last(), 7.0f);
            long e2 = c.start + c.lineLength;
            drawLine(input, c.start, e2, static_cast<std::uint32_t>(c.lineLength));
            float sum = 0.0f;
            for (long k = i - 800; k <= i + 800; ++k)
                sum += (k < c.start || k > end) ? 1.0f : input[k];
            ASSERT_EQ(fast[i], sum / 1601.0f) << i;
        }
        // Everything outside the widened stretch is exactly 1.0, the junk included.
        for (long i = fast.first(); i <= fast.last(); ++i) {
            if (i < c.start - 800 || i > end + 800) {
                ASSERT_EQ(fast[i], 1.0f) << i;
            }
        }
    }
}

// The averages taken while a line is drawn, point by point, and finished after its tail equal
// the smoothing of the finished line bit for bit: also when the line reaches past the curve's
// end, when a value taken early is rewritten afterwards (as the TUNE target does), when the
// line is restarted further left, and when nothing was taken before the finish.
TEST(EditSmoothing, AveragesTakenWhileDrawingEqualTheSmoothingOfTheFinishedLine) {
    enum class Change { None, RewriteEarly, StartFurtherLeft, NothingEarly };
    struct Case { long start, lineLength, curveLast; Change change; };
    for (const Case c : {Case{20, 40000, 60000, Change::None}, Case{3000, 300000, 340000, Change::None},
                         Case{500, 9000, 9500, Change::None}, Case{2000, 50000, 70000, Change::RewriteEarly},
                         Case{4000, 50000, 70000, Change::StartFurtherLeft}, Case{20, 30000, 50000, Change::NothingEarly}}) {
        OffsetArray<float> drawn(-1601, c.curveLast, 1.0f);
        std::mt19937 random(static_cast<std::uint32_t>(c.lineLength));
        std::uniform_real_distribution<float> ratio(0.5f, 2.5f);
        IncrementalSmoothing averages;
        long start = c.start;
        if (c.change != Change::NothingEarly) averages.begin(drawn, start);
        float previous = 1.0f;
        long from = start, end = start + c.lineLength;
        while (from < end) {
            const long to = std::min(end, from + 200 + static_cast<long>(random() % 30000));
            const float r = ratio(random);
            fillEditSegment(drawn, from, to, previous, r);
            averages.fixedUpTo(drawn, to);
            previous = r;
            from = to + 1;
        }
        if (c.change == Change::RewriteEarly) drawn[start + 5000] = 1.75f;
        if (c.change == Change::StartFurtherLeft) {
            fillEditSegment(drawn, start - 1500, start, 1.0f, drawn[start]);
            start -= 1500;
        }
        end = fillEditTail(drawn, end, previous);
        OffsetArray<float> whole = drawn;
        averages.finish(drawn, start, end, 2);
        averages.store(drawn);
        smoothEditCurve(whole, start, end);
        ASSERT_EQ(std::memcmp(drawn.at(drawn.first()), whole.at(whole.first()), drawn.size() * sizeof(float)), 0)
            << "line of " << c.lineLength << ", change " << static_cast<int>(c.change);
    }
}

TEST(EditSmoothing, LevelLineStaysOneAndStepsRampOver1601Samples) {
    OffsetArray<float> curve(-1601, 20000, 1.0f);
    long end = 5000;
    fillEditSegment(curve, 20, end, 1.0f, 1.0f);
    end = fillEditTail(curve, end, 1.0f);
    smoothEditCurve(curve, 20, end);
    for (long i = curve.first(); i <= curve.last(); ++i) ASSERT_EQ(curve[i], 1.0f) << i;

    OffsetArray<float> step(-1601, 20000, 1.0f);
    fillEditSegment(step, 5000, 9000, 2.0f, 2.0f);
    smoothEditCurve(step, 5000, 9000);
    EXPECT_EQ(step[4199], 1.0f);
    EXPECT_NEAR(step[5000], 1.5f, 1e-3);  // half the window lies on the line
    EXPECT_NEAR(step[5800], 2.0f, 1e-4);
    EXPECT_NEAR(step[7000], 2.0f, 1e-4);
}

TEST(EditSmoothing, StaysInsideACurveShorterThanTheLine) {
    // The curve ends 100 samples after the line: inputs beyond count as 1.0, nothing is written
    // past the end (the array's own guards catch it under the sanitizers).
    std::vector<float> storage(3000 + 2 * 64, -5.0f);
    IndexedSpan<float> curve(storage.data() + 64, -1601, -1601 + 3000 - 1);
    const long end = curve.last() - 100;
    for (long i = 20; i <= end; ++i) curve[i] = 1.5f;
    smoothEditCurve(curve, 20, end, 2);
    for (int g = 0; g < 64; ++g) {
        ASSERT_EQ(storage[g], -5.0f);
        ASSERT_EQ(storage[storage.size() - 1 - g], -5.0f);
    }
    EXPECT_LT(curve[curve.last()], 1.5f);
    EXPECT_GT(curve[curve.last()], 1.0f);
}

}  // namespace
}  // namespace melo
