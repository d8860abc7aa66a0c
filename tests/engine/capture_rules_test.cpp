// The pointer rules of a drawn line, decided without a screen.
#include <gtest/gtest.h>

#include "display/note_view_geometry.h"
#include "engine/capture_rules.h"

namespace melo {

// Stands in melo itself and not in the unnamed namespace below, so that argument-dependent lookup
// finds it when `std::vector` compares its elements.
static bool operator==(const PointerStep& a, const PointerStep& b) {
    return a.x == b.x && a.y == b.y && a.sleepMs == b.sleepMs;
}
// Lets a failed comparison print the steps in readable form; without it GoogleTest falls back to
// dumping bytes.
static std::ostream& operator<<(std::ostream& out, const PointerStep& s) {
    return out << "(" << s.x << "," << s.y << " sleep " << s.sleepMs << ")";
}

namespace {

// The order is left limit, then 8-pixel steps to the right, then top limit. From (30, 20) the
// column goes to 60, then 68 and 76, and only then does the row go to 40.
TEST(FirstPointRules, StepRightOverTheFirstEditableSampleThenClamp) {
    // View at the track start, 170914 samples: x 68 stands over sample 9276, x 76 over 11042.
    const FirstPointPlacement p = placeFirstPoint(30, 20, 1, 170914);
    EXPECT_EQ(p.x, 76);
    EXPECT_EQ(p.y, 40);
    const std::vector<PointerStep> expected{{60, 20, 0}, {68, 20, 6}, {76, 20, 6}, {76, 40, 0}};
    EXPECT_EQ(p.steps, expected);

    // Further into the track nothing but the limits act.
    struct Case { int x, y, wantX, wantY; std::size_t moves; };
    // Each limit that acts costs one move: (700, 650) breaks the right and the lower one and needs
    // two. Starting at sample 50000, no steps to the right are needed.
    for (const Case c : {Case{300, 300, 300, 300, 0}, Case{700, 650, 622, 645, 2}, Case{10, 300, 60, 300, 1}}) {
        const FirstPointPlacement q = placeFirstPoint(c.x, c.y, 50000, 170914);
        EXPECT_EQ(q.x, c.wantX) << c.x;
        EXPECT_EQ(q.y, c.wantY) << c.y;
        EXPECT_EQ(q.steps.size(), c.moves) << c.x;
    }
}

// Column 622 is the last one allowed for a first point, so if even that lies too early, no column
// can do.
TEST(FirstPointRules, NoFirstPointWhereTheWholeRowLiesBeforeSample10501) {
    // x 622 stands over startSample + 596 / 774 * length.
    EXPECT_FALSE(firstPointPossible(1, 3675));    // the detail view at the start
    EXPECT_FALSE(firstPointPossible(1, 13635));   // 1 + 10499.6
    EXPECT_TRUE(firstPointPossible(1, 13637));    // 1 + 10501.1
    EXPECT_TRUE(firstPointPossible(9000, 3675));  // the detail view further in: 9000 + 2830
}

TEST(PointRules, FirstFittingRuleMovesThePointer) {
    // Point k = 2 after a point at x 300; first point at row 400; 1.3 octaves of 264 rows.
    const double range = 1.3 * 264.0;  // 343.2: rows 56.8 .. 743.2
    struct Case {
        const char* what;
        int x, y;
        PointPhase phase;
        bool vibrato;
        std::vector<PointerStep> steps;
        int takenX;
        bool checked;
    };
    // With k = 2 the right limit is 638 while waiting and 634 while held. A column below 306 sends
    // the pointer to 303 and then 306, while the result takes the polled column plus 6: 250 gives
    // 256 and 305 gives 311. `checked` stays false when one of these earlier rules acts, but is
    // true when only the pitch range moves the pointer.
    const Case cases[] = {
        {"above the view", 400, 30, PointPhase::Waiting, false, {{400, 40, 0}}, 400, false},
        {"below the view", 400, 660, PointPhase::Waiting, false, {{400, 645, 0}}, 400, false},
        {"left of the previous point", 250, 300, PointPhase::Waiting, false, {{303, 300, 18}, {306, 300, 0}}, 256, false},
        {"just 5 right of it", 305, 300, PointPhase::Waiting, false, {{303, 300, 18}, {306, 300, 0}}, 311, false},
        {"6 right of it", 306, 300, PointPhase::Waiting, false, {}, 306, true},
        {"past 622 + 8k while waiting", 639, 300, PointPhase::Waiting, false, {{638, 300, 0}}, 639, false},
        {"at 622 + 8k while waiting", 638, 300, PointPhase::Waiting, false, {}, 638, true},
        {"past 622 + 6k while held", 635, 300, PointPhase::Held, false, {{634, 300, 0}}, 635, false},
        {"VIBRATO below its first point", 400, 401, PointPhase::Waiting, true, {{400, 400, 0}}, 400, false},
        {"VIBRATO above it", 400, 100, PointPhase::Waiting, true, {}, 400, true},
        {"above the pitch range", 400, 50, PointPhase::Waiting, false, {{400, 57, 0}}, 400, true},
    };
    for (const Case& c : cases) {
        const PointRuleResult r = applyPointRules({c.x, c.y, 2, c.phase, 300, 400, range, c.vibrato});
        EXPECT_EQ(r.steps, c.steps) << c.what;
        EXPECT_EQ(r.x, c.takenX) << c.what;
        EXPECT_EQ(r.y, c.y) << c.what << ": the polled row stands until the next poll";
        EXPECT_EQ(r.checked, c.checked) << c.what;
    }
    // Below the range: first row 100, range 343.2 ends at 443.2.
    const PointRuleResult low = applyPointRules({400, 500, 2, PointPhase::Waiting, 300, 100, range, false});
    // 443.2 becomes row 443, as 56.8 became 57 above; both stay inside the range. The extra
    // parentheses keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(low.steps, (std::vector<PointerStep>{{400, 443, 0}}));
}

TEST(PointRules, CtrlDoublesTheRange) {
    EXPECT_FLOAT_EQ(pointRangeOctaves(1.3f, false), 1.3f);
    EXPECT_FLOAT_EQ(pointRangeOctaves(1.3f, true), 2.6f);
}

// The index is (x - 26) * length / 774. Rounding halves upwards would give 1 instead of 0 for
// column 27.
TEST(PointRules, WindowIndexUnderAColumnRoundsHalvesToEven) {
    EXPECT_EQ(windowIndexAt(26, 170914), 0);
    EXPECT_EQ(windowIndexAt(800, 170914), 170914);
    EXPECT_EQ(windowIndexAt(413, 1548), 774);  // 387 * 1548 / 774 exactly
    EXPECT_EQ(windowIndexAt(27, 387), 0);      // 0.5 rounds to 0
    EXPECT_EQ(windowIndexAt(29, 387), 2);      // 1.5 rounds to 2
}

}  // namespace
}  // namespace melo
