// DETUNE: the key table, the random points and the line built through them.
#include "engine/detune.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/note_grid.h"
#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

TEST(DetuneKeys, RowsPerKey) {
    const int rows[] = {2, 4, 6, 8, 10, 12, 21, 24, 27};  // key 7: 14 grows to 21
    for (int key = 1; key <= 9; ++key) EXPECT_EQ(detuneAmountForKey(key), rows[key - 1]) << key;
}

TEST(DetunePoints, LieBetweenX60And570AndWithinTheKeysRowsAroundRow420) {
    std::mt19937_64 gen(7);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int key = 1; key <= 9; ++key) {
        const int amount = detuneAmountForKey(key);
        for (int trial = 0; trial < 500; ++trial)
            for (int k = 1; k <= 6; ++k) {
                const double u1 = u(gen), u2 = u(gen), u3 = u(gen);
                const DetunePoint p = detunePoint(k, amount, u1, u2, u3);
                ASSERT_GE(p.x, 60 * k + 60);
                ASSERT_LE(p.x, 85 * k + 60);
                ASSERT_LE(std::abs(p.y - 420), amount);
                ASSERT_GE(std::abs(p.y - 420), std::lround(0.4 * amount));
                ASSERT_EQ(p.y > 420, u2 >= 0.5);
            }
    }
    // The extremes of the three numbers.
    EXPECT_EQ(detunePoint(6, 21, 0.0, 0.0, 0.0).x, 420);
    EXPECT_EQ(detunePoint(6, 21, 0.0, 0.0, 0.9999999).x, 570);
    EXPECT_EQ(detunePoint(1, 21, 0.0, 0.7, 0.0).y, 420 + 8);    // round(8.4)
    EXPECT_EQ(detunePoint(1, 21, 0.9999999, 0.2, 0.0).y, 420 - 21);
}

struct Line {
    HeadlessPlatform platform;
    AppState app{platform};
    Line() {
        computeNoteGrid(app);
        app.view.lengthSamples = 774 * 100;  // 100 window indices per column
        app.editCurve.ratioPerSample.reset(-2401, 120000, 1.0f);
    }
    float ratioOfRow(int y) const { return static_cast<float>(std::pow(2.0, (420 - y) / app.noteGrid.pixelsPerOctave)); }
};

TEST(DetuneLine, JoinsThePointsWithStraightSegmentsFromX60) {
    Line l;
    l.app.editDraft.startIndex = -5;
    buildDetuneLine(l.app, {{{130, 410}, {200, 430}, {270, 420}, {340, 425}, {410, 415}, {480, 418}}});
    const EditCurve& c = l.app.editCurve;
    EXPECT_EQ(c.firstY, 420);
    EXPECT_EQ(c.pointCount, 7);
    EXPECT_EQ(l.app.editDraft.startIndex, 3400);  // under x 60
    EXPECT_EQ(l.app.editDraft.endIndex, 45400);   // under x 480
    EXPECT_FLOAT_EQ(c.lastRatio, l.ratioOfRow(418));
    // Segment 1 runs from 1.0 at the start to the first point's ratio under x 130 ...
    EXPECT_FLOAT_EQ(c.ratioPerSample[3400], 1.0f);
    EXPECT_FLOAT_EQ(c.ratioPerSample[10400], l.ratioOfRow(410));
    EXPECT_NEAR(c.ratioPerSample[6900], (1.0 + l.ratioOfRow(410)) / 2, 1e-6);
    // ... segment 2 starts one index later and ends under x 200.
    EXPECT_NEAR(c.ratioPerSample[10401], l.ratioOfRow(410), 1e-5);
    EXPECT_FLOAT_EQ(c.ratioPerSample[17400], l.ratioOfRow(430));
    EXPECT_FLOAT_EQ(c.ratioPerSample[45400], l.ratioOfRow(418));
    EXPECT_EQ(c.ratioPerSample[45401], 1.0f);
    EXPECT_EQ(c.ratioPerSample[3399], 1.0f);
}

TEST(DetuneLine, APointLeftOfTheOneBeforeGivesAnEmptySegmentAndTheNextStartsAfterIt) {
    Line l;
    buildDetuneLine(l.app, {{{130, 410}, {200, 430}, {190, 400}, {340, 425}, {410, 415}, {480, 418}}});
    const EditCurve& c = l.app.editCurve;
    // Point 3 (under index 16400) lies left of point 2 (17400): segment 3 is empty, and segment
    // 4 runs from index 16401 from point 3's ratio to point 4's.
    EXPECT_NEAR(c.ratioPerSample[16401], l.ratioOfRow(400), 1e-5);
    EXPECT_FLOAT_EQ(c.ratioPerSample[31400], l.ratioOfRow(425));
    EXPECT_NEAR(c.ratioPerSample[23900], (l.ratioOfRow(400) + l.ratioOfRow(425)) / 2, 1e-5);
    // Segment 2 up to index 16400 is as it was drawn.
    EXPECT_NEAR(c.ratioPerSample[13900], (l.ratioOfRow(410) + l.ratioOfRow(430)) / 2, 1e-4);
}

}  // namespace
}  // namespace melo
