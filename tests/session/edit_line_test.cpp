// Drawing lines through the headless backend: the pointer and the keys drive the capture,
// the render and the audition in a running main loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/cp437.h"
#include "tests/session/line_session.h"

namespace melo::session {
namespace {

using namespace literals;

constexpr long kWindow = 170914;

// Window index under column x of the 774-pixel view: round((x - 26) * length / 774).
long indexAt(int x, long length = kWindow) { return std::lround(std::nearbyint((x - 26) * static_cast<double>(length) / 774.0)); }

long tailLength(float lastRatio) { return static_cast<long>(std::floor(1700.0 * std::fabs(lastRatio - 1.0) + 1700.0)); }

TEST(EditLine, TwoPointsAtOneHeightLeaveTheWindowUnchangedButTheBlend) {
    LineSession l;
    l.chooseTool(LineSession::kStart, EditTool::Shift);
    l.drawLine(LineSession::kStart + 500, {{200, 400}, {500, 400}});
    l.run(LineSession::kStart + 8000);
    const AppState& app = l.app();
    ASSERT_EQ(app.editDraft.exists, 1);
    EXPECT_EQ(app.editCurve.pointCount, 2);
    EXPECT_EQ(app.editCurve.firstY, 400);
    EXPECT_EQ(app.editDraft.startIndex, indexAt(200) - 800);
    const long end = indexAt(500) + 1700 + 800;
    EXPECT_EQ(app.editDraft.endIndex, end);
    EXPECT_EQ(app.editDraft.timeOffset, 0);
    const OffsetArray<float>& curve = app.editCurve.ratioPerSample;
    for (long i = curve.first(); i <= curve.last(); i += 97) ASSERT_EQ(curve[i], 1.0f) << i;

    const auto& source = app.windows.sourceWindow;
    const auto& draft = app.windows.draftWindow;
    const long blendStart = end - app.blendLength;
    for (long i = 0; i <= kWindow; ++i) {
        if (i >= blendStart && i <= end) {
            // Both blend weights together reach about 1.09.
            ASSERT_LE(std::abs(draft[i]), std::abs(source[i]) * 1.095 + 1) << i;
            continue;
        }
        ASSERT_EQ(draft[i], source[i]) << i;
    }
    // The audition is the draft: window index i is value i - 1.
    ASSERT_EQ(l.s.platform.playedFiles().size(), 1u);
    const auto values = l.playedValues(0);
    for (long i = blendStart; i <= end; ++i) ASSERT_EQ(values[static_cast<std::size_t>(i - 1)], draft[i]) << i;
}

TEST(EditLine, APointAnOctaveUpGivesItsRatioAndTail) {
    LineSession l;
    l.chooseTool(LineSession::kStart, EditTool::Shift);
    l.drawLine(LineSession::kStart + 500, {{200, 400}, {500, 136}});
    l.run(LineSession::kStart + 8000);
    const AppState& app = l.app();
    ASSERT_EQ(app.editDraft.exists, 1);
    // 264 rows over an octave height of 381 ln 2 = 264.09 rows: just under 2.
    const float ppo = app.noteGrid.pixelsPerOctave;
    const float ratio = app.editCurve.lastRatio;
    EXPECT_FLOAT_EQ(ratio, static_cast<float>(std::exp2(264.0 / ppo)));
    EXPECT_NEAR(ratio, 2.0, 0.001);
    EXPECT_EQ(tailLength(ratio), 3399) << "a drawn octave falls just short of 3400";
    const long lineEnd = indexAt(500);
    EXPECT_EQ(app.editDraft.endIndex, lineEnd + 3399 + 800);
    // The smoothed curve: 1.0 outside the widened stretch, near 2 at the line's end.
    const OffsetArray<float>& curve = app.editCurve.ratioPerSample;
    for (long i = curve.first(); i < app.editDraft.startIndex; i += 13) ASSERT_EQ(curve[i], 1.0f) << i;
    for (long i = app.editDraft.endIndex + 1; i <= curve.last(); i += 97) ASSERT_EQ(curve[i], 1.0f) << i;
    EXPECT_NEAR(curve[lineEnd - 800], 2.0, 0.02);
    EXPECT_GT(app.editDraft.timeOffset, 0) << "a raised stretch runs ahead";
}

TEST(EditLine, CtrlDoublesThePitchRangeUpToTheViewsEdge) {
    struct Case { EditTool tool; bool ctrl; int y; };
    for (const Case c : {Case{EditTool::Shift, false, 302}, Case{EditTool::Shift, true, 40},
                         Case{EditTool::Vibrato, false, 302}, Case{EditTool::Vibrato, true, 40}}) {
        const bool vibrato = c.tool == EditTool::Vibrato;
        SCOPED_TRACE(std::string(vibrato ? "VIBRATO" : "SHIFT") + (c.ctrl ? " with Ctrl" : " without Ctrl"));
        LineSession l;
        l.chooseTool(LineSession::kStart, c.tool);
        const std::int64_t last = l.drawLine(LineSession::kStart + 500, {{200, 645}, {206, 40}, {630, 40}}, 200, c.ctrl ? 1 : -1);
        l.s.snapshotAt(last + 1500);
        l.run(last + 9000, [](AppState& app) { app.settings.korrektur = false; });
        const AppState& app = l.app();
        ASSERT_EQ(app.editCurve.pointCount, 3);
        const float ppo = app.noteGrid.pixelsPerOctave;
        // Without Ctrl the pointer is held at round(645 - 1.3 * ppo).
        EXPECT_EQ(app.editCurve.points[1].y, c.ctrl ? 40 : std::lround(std::nearbyint(645 - 1.3 * ppo)));
        EXPECT_EQ(app.editCurve.points[1].y, c.y);
        if (!c.ctrl) continue;
        // The full height of the view is 605 rows, about 2.29 octaves, not 2.6.
        EXPECT_NEAR(std::log2(app.editCurve.lastRatio), 2.29, 0.01);
        if (vibrato) {
            // The vibrato swings the speed about 1: the read position stays near the output.
            EXPECT_EQ(app.editDraft.exists, 1);
            EXPECT_EQ(l.s.platform.playedFiles().size(), 1u);
            continue;
        }
        // Read nearly five times as fast over most of the view, the stretch runs past the
        // right edge: refused.
        EXPECT_EQ(app.editDraft.exists, 0);
        EXPECT_TRUE(l.s.platform.playedFiles().empty());
        ASSERT_EQ(l.s.snapshots.size(), 1u);
        EXPECT_TRUE(showsMessageBox(l.s.snapshots[0], "LEIDER NICHT MACHBAR."_cp437,
                                    "Die Zeitverschiebung überschreitet den rechten Bildrand."_cp437,
                                    "Eventuell zoomen oder den Bereich schieben (Maus-Scrollrad)."_cp437));
    }
}

TEST(EditLine, VibratoIsHeldAtItsFirstRow) {
    LineSession l;
    l.chooseTool(LineSession::kStart, EditTool::Vibrato);
    l.drawLine(LineSession::kStart + 500, {{200, 400}, {500, 450}});
    l.run(LineSession::kStart + 8000);
    const AppState& app = l.app();
    ASSERT_EQ(app.editCurve.pointCount, 2);
    EXPECT_EQ(app.editCurve.points[1].y, 400);
    EXPECT_EQ(app.editCurve.lastRatio, 1.0f);
    const auto& warps = l.s.platform.pointerWarps();
    EXPECT_NE(std::find(warps.begin(), warps.end(), std::pair{500, 400}), warps.end());
}

TEST(EditLine, APointLeftOfThePreviousOneIsPushedBackSixPixelsRightOfIt) {
    LineSession l;
    l.chooseTool(LineSession::kStart, EditTool::Shift);
    l.drawLine(LineSession::kStart + 500, {{300, 400}, {250, 380}});
    l.run(LineSession::kStart + 8000);
    const AppState& app = l.app();
    ASSERT_EQ(app.editCurve.pointCount, 2);
    EXPECT_EQ(app.editCurve.points[1].x, 306);
    EXPECT_EQ(app.editCurve.points[1].y, 380);
    const auto& warps = l.s.platform.pointerWarps();
    const auto at = std::find(warps.begin(), warps.end(), std::pair{303, 380});
    ASSERT_NE(at, warps.end());
    ASSERT_NE(at + 1, warps.end());
    EXPECT_EQ(*(at + 1), (std::pair{306, 380}));
}

TEST(EditLine, AQuickMoveLeftAtTheReleaseStillRecordsThePointRightOfThePreviousOne) {
    LineSession l;
    l.chooseTool(LineSession::kStart, EditTool::Shift);
    const std::int64_t last = l.drawLine(LineSession::kStart + 500, {{300, 400}}, 800);
    HeadlessPlatform& p = l.s.platform;
    p.schedule(TimelineEvent::pointerMove(last + 200, 400, 380));
    p.schedule(TimelineEvent::buttonDown(last + 200, kLeftButton));
    p.schedule(TimelineEvent::pointerMove(last + 260, 100, 380));  // no poll in between
    p.schedule(TimelineEvent::buttonUp(last + 260, kLeftButton));
    l.run(last + 8000);
    const AppState& app = l.app();
    ASSERT_EQ(app.editCurve.pointCount, 2);
    EXPECT_EQ(app.editCurve.points[1].x, 306);
    ASSERT_EQ(app.editDraft.exists, 1);
    EXPECT_LT(app.editDraft.startIndex, app.editDraft.endIndex);
}

TEST(EditLine, The21stPointEndsTheLineAndAPointPast95PercentEndsItsSegmentThere) {
    LineSession l;
    l.chooseTool(LineSession::kStart, EditTool::Shift);
    std::vector<Point> points{{100, 400}};
    for (int k = 1; k <= 19; ++k) points.push_back({100 + 30 * k, 400});
    const std::int64_t last = l.drawLine(LineSession::kStart + 500, points, 3000);
    // Point 20: clicked at 700, released after a quick move to 790 (the rules act only at the
    // next poll, so the point stays at 790).
    HeadlessPlatform& p = l.s.platform;
    p.schedule(TimelineEvent::pointerMove(last + 200, 700, 400));
    p.schedule(TimelineEvent::buttonDown(last + 200, kLeftButton));
    p.schedule(TimelineEvent::pointerMove(last + 260, 790, 400));
    p.schedule(TimelineEvent::buttonUp(last + 260, kLeftButton));
    l.run(last + 12000);
    const AppState& app = l.app();
    EXPECT_EQ(app.editCurve.pointCount, 21);
    EXPECT_EQ(app.editCurve.points[20].x, 790);
    ASSERT_EQ(app.editDraft.exists, 1);
    // The segment ends at round(0.95 * 170914) = 162368; then the level tail and the margin.
    EXPECT_EQ(app.editDraft.endIndex, 162368 + 1700 + 800);
    ASSERT_EQ(p.playedFiles().size(), 1u);
    EXPECT_LT(p.playedFiles()[0].startedAtUs, (last + 3000) * 1000) << "rendered while Shift was still held";
}

TEST(EditLine, ReleasingShiftAfterTheFirstClickCancels) {
    LineSession l;
    l.chooseTool(LineSession::kStart, EditTool::Shift);
    l.drawLine(LineSession::kStart + 500, {{200, 400}});
    l.run(LineSession::kStart + 4000);
    EXPECT_EQ(l.app().editCurve.cancelled, 1);
    EXPECT_EQ(l.app().editDraft.exists, 0);
    EXPECT_TRUE(l.s.platform.playedFiles().empty());
}

// Shift released while a click is still held: that click is not recorded. Before the second
// point is recorded this cancels the line; later the line ends at the last recorded point.
TEST(EditLine, ShiftReleasedDuringAClickCancelsOrEndsTheLine) {
    struct Case {
        const char* name;
        std::vector<Point> points;
        std::int16_t pointCount, exists, cancelled;
    };
    const std::vector<Case> cases{
        {"first click", {{200, 400}}, 0, 0, 1},
        {"second click", {{200, 400}, {300, 380}}, 1, 0, 1},
        {"third click", {{200, 400}, {300, 380}, {400, 380}}, 2, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSession l;
        l.chooseTool(LineSession::kStart, EditTool::Shift);
        l.drawLine(LineSession::kStart + 500, c.points, 30);  // the button is held for 60 ms
        l.run(LineSession::kStart + 8000);
        const AppState& app = l.app();
        EXPECT_EQ(app.editCurve.pointCount, c.pointCount);
        EXPECT_EQ(app.editDraft.exists, c.exists);
        EXPECT_EQ(app.editCurve.cancelled, c.cancelled);
        EXPECT_EQ(l.s.platform.playedFiles().size(), static_cast<std::size_t>(c.exists));
        if (c.exists == 0) continue;
        const long end = indexAt(300) + tailLength(app.editCurve.lastRatio) + 800;
        EXPECT_EQ(app.editDraft.endIndex, end) << "the line ends at the second point";
    }
}

// The pointer leaving the window while a point is waited for or held ends the line without
// a draft, even with two points recorded.
TEST(EditLine, ThePointerLeavingTheWindowEndsTheLineWithoutADraft) {
    for (const bool holding : {false, true}) {
        SCOPED_TRACE(holding ? "holding the third click" : "waiting for the third click");
        LineSession l;
        l.chooseTool(LineSession::kStart, EditTool::Shift);
        const std::int64_t last = l.drawLine(LineSession::kStart + 500, {{200, 400}, {300, 380}}, 2000);
        HeadlessPlatform& p = l.s.platform;
        if (holding) {
            l.click(last + 300, 400, 380, kLeftButton, 200);
            p.schedule(TimelineEvent::pointerMove(last + 400, -1, -1));
        } else {
            l.click(last + 300, -1, -1);
        }
        l.run(last + 8000);
        EXPECT_EQ(l.app().editCurve.pointCount, 2);
        EXPECT_EQ(l.app().editDraft.exists, 0);
        EXPECT_TRUE(p.playedFiles().empty());
    }
}

// Whether the top strip shows the two notice lines (in either phase of the flashing).
bool showsNotice(const ShownFrame& frame, const std::string& line1, const std::string& line2) {
    for (const int shadow : {12, 150}) {
        Canvas strip;
        strip.fillBox(0, 0, 827, 31, 115);
        strip.drawText(17, 7, line1, shadow);
        strip.drawText(17, 19, line2, shadow);
        strip.drawText(16, 6, line1, 0);
        strip.drawText(16, 18, line2, 0);
        bool same = true;
        for (int y = 0; y <= 31 && same; ++y)
            for (int x = 0; x <= 827 && same; ++x)
                same = frame.pixels[static_cast<std::size_t>(y) * Canvas::kWidth + static_cast<std::size_t>(x)] ==
                       static_cast<std::uint8_t>(strip.getPixel(x, y));
        if (same) return true;
    }
    return false;
}

TEST(EditLine, NoLineCanStartWhereTheViewEndsBeforeSample10501) {
    LineSession l;
    l.chooseTool(LineSession::kStart, EditTool::Shift);
    l.s.platform.schedule(TimelineEvent::pointerMove(LineSession::kStart + 400, 300, 300));
    l.hold(LineSession::kStart + 500, 3000, scan::LShift);
    l.s.snapshotAt(LineSession::kStart + 700);
    l.run(LineSession::kStart + 5000, [](AppState& app) { app.view.lengthSamples = app.view.zoomDetail; });
    EXPECT_EQ(l.app().editDraft.exists, 0);
    const auto& cursors = l.s.platform.cursorHistory();
    EXPECT_EQ(std::count(cursors.begin(), cursors.end(), SystemCursor::Crosshair), 0);
    EXPECT_EQ(std::count(cursors.begin(), cursors.end(), SystemCursor::NoEntry), 1) << "one notice for one press";
    // Only the one-pixel nudges of the pointer shapes: no first-point rule moved the pointer.
    for (const auto& [x, y] : l.s.platform.pointerWarps())
        if (y == 300) {
            EXPECT_TRUE(x == 300 || x == 301) << x;
        }
    ASSERT_EQ(l.s.snapshots.size(), 1u);
    EXPECT_TRUE(showsNotice(l.s.snapshots[0],
                            "LINIE NICHT MÖGLICH: Eine Linie kann erst nach den ersten 10500 Samples beginnen."_cp437,
                            "           Bitte den Bereich nach rechts schieben (Pfeil rechts) oder länger zoomen (F5-F10)."_cp437));
}

}  // namespace
}  // namespace melo::session

namespace melo::session {
namespace {

// A SHIFT line over a sung tone, measured on the audition: the stretch the read position
// covers at the line's full ratio is heard at that ratio.
TEST(EditLine, AShiftLineIsHeardAtItsInterval) {
    struct Case { const char* name; int rows; double interval; };
    for (const Case c : {Case{"octave", 264, 2.0}, Case{"fifth", 154, 1.5}}) {
        SCOPED_TRACE(c.name);
        LineSession l;
        l.useTrack(30.0, [](long n) { return sungTone(n, 44100); });
        l.chooseTool(LineSession::kStart, EditTool::Shift);
        const int y = 400 - c.rows;
        const std::int64_t last = l.drawLine(LineSession::kStart + 500, {{200, 400}, {206, y}, {350, y}});
        l.run(last + 8000);
        const AppState& app = l.app();
        ASSERT_EQ(app.editDraft.exists, 1);
        ASSERT_EQ(l.s.platform.playedFiles().size(), 1u);
        const auto heard = l.playedValues(0);
        // The read position runs up to `interval` times as fast, so the full ratio is heard
        // while it crosses the level part of the line: in the first part of that stretch.
        const long from = indexAt(215), to = indexAt(206) + static_cast<long>((indexAt(350) - indexAt(206)) / c.interval) - 1500;
        const auto& source = app.windows.sourceWindow;
        const std::vector<std::int16_t> original(source.at(0), source.at(0) + kWindow + 1);
        const double before = zeroCrossingHz(original, static_cast<std::size_t>(from), static_cast<std::size_t>(to), 44100);
        const double after = zeroCrossingHz(heard, static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - 1), 44100);
        EXPECT_NEAR(before, 220.0, 0.5);
        EXPECT_NEAR(after / before, c.interval, 0.01 * c.interval);
    }
}

}  // namespace
}  // namespace melo::session

namespace melo::session {
namespace {

// The longest window with a line near its right end and silence behind it: the quiet end
// sets the curve to 1.0 up to the window's end, which the curve covers (run under ASan).
TEST(EditLine, AQuietEndNearTheRightEdgeOfTheLongestWindowStaysInsideTheCurve) {
    LineSession l;
    const long silentFrom = 840000;  // window index; the view starts at the track's start
    l.useTrack(30.0, [&](long n) { return n < silentFrom ? sungTone(n, 44100) : 0.0; });
    l.chooseTool(LineSession::kStart, EditTool::Shift);
    l.hold(LineSession::kStart + 400, 50, scan::F10);
    std::vector<Point> points{{610, 400}};
    for (int k = 1; k <= 20; ++k) points.push_back({610 + 6 * k, 380});
    const std::int64_t last = l.drawLine(LineSession::kStart + 1000, points, 1000);
    l.run(last + 30000, [](AppState& app) { app.settings.korrektur = false; });
    const AppState& app = l.app();
    ASSERT_EQ(app.view.lengthSamples, 926100);
    ASSERT_EQ(app.editDraft.exists, 1);
    EXPECT_EQ(app.editCurve.pointCount, 21);
    const long drawnEnd = std::lround(std::nearbyint(704 * 926100.0 / 774)) +
                          static_cast<long>(std::floor(1700.0 * (app.editCurve.lastRatio - 1) + 1700)) + 800;
    EXPECT_EQ(app.editDraft.lineEnd, drawnEnd);
    EXPECT_EQ(app.editDraft.endIndex, drawnEnd + 100 + 882 + 331);
    const OffsetArray<float>& curve = app.editCurve.ratioPerSample;
    EXPECT_GE(curve.last(), 926100);
    for (long i = drawnEnd; i <= 926100; i += 7) ASSERT_EQ(curve[i], 1.0f) << i;
}

}  // namespace
}  // namespace melo::session
