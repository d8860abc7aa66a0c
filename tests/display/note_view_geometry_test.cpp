// Where window samples lie on the screen: each rounding of the column 26 + 774 i / length, the
// share form of the measurement, the position bar and the audition line, and the way back.
#include "display/note_view_geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace melo {
namespace {

TEST(NoteViewGeometry, EachRoundingOfTheColumnOfAnIndex) {
    // A window of 1548 samples: index i lies at 26 + i / 2. Odd indices fall on halves.
    struct Case { double i; double exact; long halfEven, nearest, barLeft, barRight; };
    const Case cases[] = {
        {0, 26.0, 26, 26, 25, 27},
        {1, 26.5, 26, 27, 26, 28},      // halves to even / away from zero
        {3, 27.5, 28, 28, 27, 29},
        {5, 28.5, 28, 29, 28, 30},
        {774, 413.0, 413, 413, 412, 414},
        {1548, 800.0, 800, 800, 799, 801},
        {10.25, 31.125, 31, 31, 30, 32},  // a fractional read position
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "index " << k.i);
        EXPECT_DOUBLE_EQ(columnAt(k.i, 1548), k.exact);
        EXPECT_EQ(columnHalfEven(k.i, 1548), k.halfEven);
        EXPECT_EQ(columnNearest(k.i, 1548), k.nearest);
        EXPECT_EQ(barLeftEdge(k.i, 1548), k.barLeft);
        EXPECT_EQ(barRightEdge(k.i, 1548), k.barRight);
    }
    // The renderer's progress spreads the window over 772 pixels: index 1544 of 1544 at 798.
    EXPECT_EQ(renderProgressColumn(1544, 1544), 798);
    EXPECT_EQ(renderProgressColumn(1, 1544), 26);   // 26.5 to even
    EXPECT_EQ(renderProgressColumn(3, 1544), 28);   // 27.5 to even
}

TEST(NoteViewGeometry, TheMeasurementDividesOutTheShareFirst) {
    // i / length * 774 + 26 and 26 + 774 * i / length agree but where the exact value is a half
    // and i / length has no exact binary value: 26 + 774 * 45 / 172 = 228.5 exactly, which the
    // product form rounds to 228 and the share form, a hair above, to 229. The dots and the
    // waveform have always been placed by the share form.
    EXPECT_EQ(columnHalfEven(45, 172), 228);
    EXPECT_EQ(measuredColumn(45, 172), 229);
    EXPECT_EQ(measuredColumn(101, 172), 481);
    EXPECT_EQ(measuredColumn(3, 1548), 28);
    EXPECT_EQ(measuredColumn(5, 1548), 28);
    EXPECT_EQ(measuredColumn(1548, 1548), 800);
    EXPECT_DOUBLE_EQ(columnOfShare(0.5), 413.0);
}

TEST(NoteViewGeometry, TheNextColumnBeginsAtTheFirstIndexBeyondIt) {
    for (const long length : {1L, 2L, 172L, 1548L, 3675L, 68355L, 99999L}) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        long expected = 0;
        for (long column = measuredColumn(0, static_cast<double>(length)); column < 800; ++column) {
            while (measuredColumn(expected, static_cast<double>(length)) <= column) ++expected;
            ASSERT_EQ(firstIndexBeyond(column, static_cast<double>(length)), expected) << "column " << column;
        }
    }
}

TEST(NoteViewGeometry, TheWholeTrackAndThePlaybackOnTheSameWidth) {
    // The position bar: a track of 1548 samples, window from its first sample over 774 of them.
    EXPECT_EQ(markerColumn(0, 1548), 26);
    EXPECT_EQ(markerColumn(774, 1548), 413);
    EXPECT_EQ(markerColumn(1, 1548), 26);  // 26.5 to even
    EXPECT_EQ(markerColumn(3, 1548), 28);  // 27.5 to even
    EXPECT_DOUBLE_EQ(trackSamplesForPixels(10, 1548), 20.0);
    EXPECT_DOUBLE_EQ(trackSamplesForPixels(-387, 1548), -774.0);
    // The audition's line is rounded down: 1 ms of 1548 lies at 26.5.
    EXPECT_EQ(playCursorColumn(0, 1548), 26);
    EXPECT_EQ(playCursorColumn(1, 1548), 26);
    EXPECT_EQ(playCursorColumn(1547, 1548), 799);
    EXPECT_EQ(playCursorColumn(1548, 1548), 800);
}

TEST(NoteViewGeometry, FromAColumnBackToTheWindow) {
    EXPECT_EQ(windowIndexAt(26, 170914), 0);
    EXPECT_EQ(windowIndexAt(800, 170914), 170914);
    EXPECT_EQ(windowIndexAt(27, 387), 0);  // 0.5 to even
    EXPECT_EQ(windowIndexAt(29, 387), 2);  // 1.5 to even
    EXPECT_EQ(windowIndexAt(60, 68355), 3003);  // 34 * 68355 / 774 = 3002.7
    EXPECT_EQ(windowIndexAt(0, 774), -26);  // left of the plot
    // Every column of the plot and back, for a window at least as long as the plot.
    for (long x = 26; x <= 800; ++x) ASSERT_EQ(columnHalfEven(static_cast<double>(windowIndexAt(x, 68355)), 68355), x);
    // The track sample under a column is not rounded.
    EXPECT_DOUBLE_EQ(trackSampleAt(413, 1, 1548), 775.0);
    EXPECT_DOUBLE_EQ(trackSampleAt(27, 100, 387), 100.5);
}

}  // namespace
}  // namespace melo
