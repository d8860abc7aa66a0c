// The main loop with a waiting draft drawn by a real line: the switches render it again, the
// wheel and Esc drop it, the zoom keys are refused, Ctrl+Space plays it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "tests/session/line_session.h"

namespace melo::session {
namespace {

// The view length in samples in these sessions; one of the 774 columns covers about 221 of them.
constexpr long kWindow = 170914;

// Column 26 is index 0, so x = 300 gives 274 * 170914 / 774 = 60504. nearbyint has already
// rounded, halves to even by default, so lround only converts.
long indexAt(int x) { return std::lround(std::nearbyint((x - 26) * static_cast<double>(kWindow) / 774.0)); }

// A SHIFT line slightly up (30 rows), auditioned; returns the time of its last click.
std::int64_t drawRaisedLine(LineSession& l) {
    // Rows count downwards, so going from 400 to 370 raises the pitch. Callers add their own
    // delays to the returned time, which keeps their events behind the line.
    l.chooseTool(LineSession::kStart, EditTool::Shift);
    return l.drawLine(LineSession::kStart + 500, {{200, 400}, {300, 370}});
}

// A render may move the draft's end to a quiet place, so the drawn end is kept apart in lineEnd.
// Were a new render to start from endIndex, the draft would grow with each toggle.
TEST(DraftLoop, TolToggledTwiceRendersAndAuditionsTwiceFromTheDrawnEnd) {
    LineSession l;
    // The tone stops at window index 61999, just behind the drawn line: a quiet end.
    l.useTrack(30.0, [](long n) { return n < 62000 ? sungTone(n, 44100) : 0.0; });
    const std::int64_t last = drawRaisedLine(l);
    // Two toggles bring TOL back to off, so the last render has the settings of the first and can
    // be compared with it.
    l.click(last + 6000, 866, 307);
    l.click(last + 12000, 866, 307);
    l.run(last + 18000, [](AppState& app) { app.settings.korrektur = false; });
    const AppState& app = l.app();
    EXPECT_FALSE(app.settings.tol);
    ASSERT_EQ(app.editDraft.exists, 1);
    EXPECT_EQ(l.s.platform.playedFiles().size(), 3u);
    // The drawn end: the line's end, its tail and the smoothing margin.
    const float ratio = app.editCurve.lastRatio;
    // 30 rows of about 264 per octave give a ratio near 1.082, so the tail is 1839 samples and the
    // drawn end 60504 + 1839 + 800 = 63143, already in the silence.
    const long drawnEnd = indexAt(300) + static_cast<long>(std::floor(1700.0 * (ratio - 1) + 1700)) + 800;
    EXPECT_EQ(app.editDraft.lineEnd, drawnEnd);
    // The first candidate behind it is silent: q = end + 100 + blendLength + w / 2, w = 662.
    EXPECT_EQ(app.editDraft.endIndex, drawnEnd + 100 + 882 + 331) << "each render starts from the drawn end";
    // The three auditions are the same draft.
    EXPECT_EQ(l.playedValues(1), l.playedValues(0));
    EXPECT_EQ(l.playedValues(2), l.playedValues(0));
}

TEST(DraftLoop, KorrekturBasAndFlaRenderTheDraftAgainAndLeiDropsIt) {
    struct Case {
        const char* name;
        int x, y;
        std::size_t auditions;
        std::int16_t exists;
        std::function<bool(const Settings&)> toggled;
    };
    // The audition after drawing counts too: 2 means the switch rendered and played the draft once
    // more, 1 with exists 0 means it was dropped unheard. Each lambda tests for the value opposite
    // to the setting at the start.
    const std::vector<Case> cases{
        {"KORREKTUR", 890, 284, 2, 1, [](const Settings& s) { return !s.korrektur; }},
        {"BAS", 915, 307, 2, 1, [](const Settings& s) { return s.bas; }},
        {"FLA", 915, 332, 2, 1, [](const Settings& s) { return s.flatLimit == 380; }},
        {"LEI", 866, 332, 1, 0, [](const Settings& s) { return !s.lei; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineSession l;
        const std::int64_t last = drawRaisedLine(l);
        l.click(last + 6000, c.x, c.y);
        l.run(last + 12000);
        EXPECT_TRUE(c.toggled(l.app().settings));
        EXPECT_EQ(l.s.platform.playedFiles().size(), c.auditions);
        EXPECT_EQ(l.app().editDraft.exists, c.exists);
    }
}

// Notches add up while a draft waits: three leave draft and view alone, two more make five and
// scroll by all five, not just by the last two.
TEST(DraftLoop, TheWheelScrollsAwayADraftOnlyPastFourNotches) {
    LineSession l;
    const std::int64_t last = drawRaisedLine(l);
    l.s.platform.schedule(TimelineEvent::pointerMove(last + 5900, 400, 300));
    l.s.platform.schedule(TimelineEvent::wheel(last + 6000, 3));
    // Neither value can be -1 in a real session, so a snapshot that never comes fails the test.
    std::int16_t existsAfterThree = -1;
    std::int32_t startAfterThree = -1;
    // The snapshot serves as a probe here: its handler reads the state in the middle of the run,
    // between the two wheel events.
    l.s.platform.setSnapshotHandler([&](const std::string&, const ShownFrame&) {
        existsAfterThree = l.app().editDraft.exists;
        startAfterThree = l.app().view.startSample;
    });
    l.s.platform.schedule(TimelineEvent::snapshot(last + 6500, "three"));
    l.s.platform.schedule(TimelineEvent::wheel(last + 7000, 2));
    l.run(last + 8000);
    EXPECT_EQ(existsAfterThree, 1);
    EXPECT_EQ(startAfterThree, 1);
    EXPECT_EQ(l.app().editDraft.exists, 0);
    // Dropping the draft clears its drawn end as well, so no later render can start from it.
    EXPECT_EQ(l.app().editDraft.lineEnd, 0);
    EXPECT_EQ(l.app().view.startSample, 1 + 14528);  // round(170914 * 5 * 0.017)
}

TEST(DraftLoop, AZoomKeyIsRefusedWhileTheDraftWaits) {
    LineSession l;
    const std::int64_t last = drawRaisedLine(l);
    l.hold(last + 6000, 50, scan::F1 + 5);  // F6
    l.run(last + 19000);
    EXPECT_EQ(l.app().view.lengthSamples, kWindow);
    EXPECT_EQ(l.app().editDraft.exists, 1);
    // The whole history is searched, since the run goes on long after the key and the shape may
    // have changed again.
    const auto& cursors = l.s.platform.cursorHistory();
    EXPECT_NE(std::find(cursors.begin(), cursors.end(), SystemCursor::NoEntry), cursors.end());
}

TEST(DraftLoop, CtrlSpacePlaysTheDraftAndSpaceTheUneditedWindow) {
    LineSession l;
    const std::int64_t last = drawRaisedLine(l);
    // Ctrl is down from 6000 to 6300 and Space from 6050 to 6090, so Space lies wholly inside
    // Ctrl; the Space at 12000 comes alone.
    l.hold(last + 6000, 300, scan::Ctrl);
    l.hold(last + 6050, 40, scan::Space);
    l.hold(last + 12000, 40, scan::Space);
    l.run(last + 18000);
    ASSERT_EQ(l.s.platform.playedFiles().size(), 3u);
    EXPECT_EQ(l.playedValues(1), l.playedValues(0));
    EXPECT_NE(l.playedValues(2), l.playedValues(0));
    EXPECT_EQ(l.app().editDraft.exists, 1);
}

TEST(DraftLoop, EscDropsTheDraftWithoutMovingThePointer) {
    LineSession l;
    const std::int64_t last = drawRaisedLine(l);
    // Drawing the line may itself move the pointer and show the crosshair, so both are counted
    // just before Esc and must not have grown afterwards.
    std::size_t warpsBefore = 0, crossesBefore = 0;
    l.s.platform.setSnapshotHandler([&](const std::string&, const ShownFrame&) {
        warpsBefore = l.s.platform.pointerWarps().size();
        const auto& c = l.s.platform.cursorHistory();
        crossesBefore = static_cast<std::size_t>(std::count(c.begin(), c.end(), SystemCursor::Crosshair));
    });
    l.s.platform.schedule(TimelineEvent::snapshot(last + 6000, "before"));
    l.hold(last + 6100, 60, scan::Esc);
    l.run(last + 8000);
    EXPECT_EQ(l.app().editDraft.exists, 0);
    EXPECT_EQ(l.s.platform.pointerWarps().size(), warpsBefore);
    const auto& c = l.s.platform.cursorHistory();
    EXPECT_EQ(static_cast<std::size_t>(std::count(c.begin(), c.end(), SystemCursor::Crosshair)), crossesBefore);
    // The one file is the audition of the drawn line; Esc plays nothing.
    EXPECT_EQ(l.s.platform.playedFiles().size(), 1u);
}

}  // namespace
}  // namespace melo::session
