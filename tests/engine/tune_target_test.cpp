// TUNE's target choice: the snap rows against the drawn staff, the pointer limits, the
// correction with its lead-in, and the modal choice with its bar and its cancel rules.
#include "engine/tune_target.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/note_grid.h"
#include "display/note_view.h"
#include "platform/headless/headless_platform.h"
#include "state/app_state.h"

namespace melo {
namespace {

TEST(TuneSnap, TargetRowsLieOnTheDrawnNoteLinesUnderEveryFilterVoiceRangeAndOffset) {
    HeadlessPlatform platform;
    AppState app(platform);
    for (int range : {-1, 0, 1})
        for (int filter = 0; filter <= 5; ++filter)
            for (float offset : {0.0f, 0.33f, 0.66f, -0.67f, -0.34f}) {
                app.settings.voiceRange = range;
                app.settings.detectionFilter = static_cast<DetectionFilter>(filter);
                app.settings.noteOffset = offset;
                computeNoteGrid(app);
                app.canvas.fillBox(0, 0, 949, 703, 31);
                drawStaff(app);
                const NoteGrid& g = app.noteGrid;
                for (int n = lowestShownNote(range); n <= highestShownNote(range); ++n) {
                    const long line = std::lround(g.rows[n]);
                    // Clicks up to a quarter tone's half (5.5 pixels) away snap onto the line.
                    for (int y = static_cast<int>(line) - 5; y <= line + 5; ++y) {
                        const float row = tuneSnapRow(y, g.rowC3, g.pixelsPerOctave);
                        ASSERT_NEAR(row, g.rows[n], 1e-3) << "range " << range << " filter " << filter
                                                          << " offset " << offset << " n " << n << " y " << y;
                        // The row the bar is centred on is a line of the staff.
                        const int colour = app.canvas.getPixel(400, row);
                        ASSERT_TRUE(colour == 1 || colour == 3) << "n " << n << " colour " << colour;
                    }
                }
                // Halfway between two lines lies the quarter tone between them.
                const float mid = (g.rows[0] + g.rows[1]) / 2;
                EXPECT_NEAR(tuneSnapRow(static_cast<int>(std::lround(mid)), g.rowC3, g.pixelsPerOctave),
                            g.rows[0] - g.pixelsPerOctave / 24, 1e-3);
            }
}

TEST(TunePointer, HeldBetweenRows50And630AndWithinTheShiftRangeCancelledOutsideTheNoteView) {
    const float ppo = 264.09f;
    struct Case { int x, y, firstY; bool cancel; int wantY; };
    const Case cases[] = {
        {400, 300, 300, false, 300}, {400, 40, 300, false, 50}, {400, 640, 300, false, 630},
        {400, 100, 500, false, 157},  // 500 - 1.3 octaves = 156.68
        {400, 600, 200, false, 543},  // 200 + 1.3 octaves = 543.32
        {26, 300, 300, false, 300}, {800, 300, 300, false, 300},
        {25, 300, 300, true, 300}, {801, 300, 300, true, 300}, {-1, 300, 300, true, 300},
    };
    for (const Case& k : cases) {
        const TunePointer r = tunePointerRule(k.x, k.y, k.firstY, 1.3f, ppo);
        EXPECT_EQ(r.cancel, k.cancel) << k.x << "," << k.y;
        EXPECT_EQ(r.y, k.wantY) << k.x << "," << k.y;
    }
}

OffsetArray<float> levelCurve() { return OffsetArray<float>(-2401, 400000, 1.0f); }

TEST(TuneCorrection, LevelLineAndATargetASemitoneUpGiveTheSemitoneRatioWithItsLeadIn) {
    const float ppo = 264.09f;
    OffsetArray<float> curve = levelCurve();
    const long start = 5000, end = 20000;
    const long a = applyTuneCorrection(curve, start, end, 300, 300 - ppo / 12, ppo);
    EXPECT_EQ(start - a, 949);  // 700 + floor(4200 * 0.0595)
    for (long i : {start + 10, start + 7000, end}) EXPECT_NEAR(curve[i], std::pow(2.0, 1.0 / 12), 1e-6);
    EXPECT_EQ(curve[end + 1], 1.0f);
    // A straight ramp from 1.0 at the new start to the correction at start + 10.
    EXPECT_EQ(curve[a - 1], 1.0f);
    EXPECT_FLOAT_EQ(curve[a], 1.0f);
    const double slope = (std::pow(2.0, 1.0 / 12) - 1) / 959;
    for (long i : {a + 1, a + 480, start}) EXPECT_NEAR(curve[i], 1 + slope * (i - a), 1e-6) << i;
}

TEST(TuneCorrection, TracedPitchIsDividedOutAndTheLeadInStaysInsideTheWindow) {
    const float ppo = 264.09f;
    // A line that traced a pitch rising to 1.1 times the first point: the correction onto the
    // first point's own row divides it out.
    OffsetArray<float> curve = levelCurve();
    for (long i = 3000; i <= 4000; ++i) curve[i] = 1.0f + 0.1f * (i - 3000) / 1000.0f;
    applyTuneCorrection(curve, 3000, 4000, 300, 300.0f, ppo);
    EXPECT_NEAR(curve[4000], 1 / 1.1, 1e-6);
    EXPECT_NEAR(curve[3500], 1 / 1.05, 1e-6);
    // Near the window start the lead-in begins no earlier than index 1700, and is at least 10.
    struct Case { long start; long wantA; };
    for (const Case& k : {Case{2000, 1700}, Case{1705, 1695}, Case{20, 10}}) {
        OffsetArray<float> c = levelCurve();
        EXPECT_EQ(applyTuneCorrection(c, k.start, k.start + 500, 300, 300 - ppo / 12, ppo), k.wantA) << k.start;
    }
}

// chooseTuneTarget on a screen of stripes, with the line from window index 20000 to 60000.
struct Choice {
    HeadlessPlatform platform;
    AppState app{platform};
    static constexpr int kFirstY = 244;  // on the C4 line of the middle voice range
    Choice() {
        computeNoteGrid(app);
        app.view.lengthSamples = 170914;
        app.editCurve.ratioPerSample = levelCurve();
        app.editCurve.firstY = kFirstY;
        app.editDraft.startIndex = 20000;
        app.editDraft.endIndex = 60000;
        for (int y = 0; y < Canvas::kHeight; ++y) app.canvas.fillBox(0, y, 949, y, 40 + y % 50);
        platform.setTimeLimitMs(60000);
    }
    void at(std::int64_t ms, int x, int y) { platform.schedule(TimelineEvent::pointerMove(ms, x, y)); }
    void clickAt(std::int64_t ms, int x, int y) {
        at(ms, x, y);
        platform.schedule({TimelineEvent::buttonDown(ms, kLeftButton), TimelineEvent::buttonUp(ms + 80, kLeftButton)});
    }
    bool stripeIntact(int y) const {
        for (int x = 0; x < Canvas::kWidth; ++x)
            if (app.canvas.getPixel(x, y) != 40 + y % 50) return false;
        return true;
    }
};

TEST(TuneChoice, AClickOnTheNoteASemitoneUpPullsTheLineOntoIt) {
    Choice c;
    c.at(0, 400, 300);
    c.at(200, 400, 350);
    c.clickAt(400, 400, 223);  // near C#4 (221.998)
    chooseTuneTarget(c.app);
    ASSERT_EQ(c.app.editCurve.cancelled, 0);
    const double ratio = c.app.editCurve.ratioPerSample[40000];
    EXPECT_NEAR(ratio / std::pow(2.0, 1.0 / 12), 1.0, 0.001);
    EXPECT_EQ(c.app.editDraft.startIndex, 20000 - 949);
    EXPECT_FLOAT_EQ(c.app.editCurve.lastRatio, c.app.editCurve.ratioPerSample[60000]);
    EXPECT_TRUE(c.app.messages.notice1.empty());
    // The bar stays on the chosen row from the line's first to its last column; the rows the
    // bar passed over got their pixels back.
    const int x0 = static_cast<int>(std::ceil(26 + 774.0 * 20000 / 170914));
    const int x1 = static_cast<int>(26 + 774.0 * 60000 / 170914);
    for (int y = 220; y <= 224; ++y) {
        EXPECT_EQ(c.app.canvas.getPixel(x0, y), 12) << y;
        EXPECT_EQ(c.app.canvas.getPixel(x1, y), 12) << y;
        EXPECT_EQ(c.app.canvas.getPixel(x1 + 2, y), 40 + y % 50) << y;
    }
    for (int y = 290; y <= 360; ++y) EXPECT_TRUE(c.stripeIntact(y)) << y;
}

TEST(TuneChoice, EscOrLeavingTheNoteViewSidewaysCancelsAndLeavesTheCurve) {
    struct Case { int x; bool esc; };
    for (const Case& k : {Case{25, false}, Case{801, false}, Case{-1, false}, Case{400, true}}) {
        Choice c;
        c.at(0, 400, 300);
        c.at(300, k.x, 300);
        if (k.esc) c.platform.schedule(TimelineEvent::keyDown(300, scan::Esc));
        c.clickAt(2000, 400, 223);
        chooseTuneTarget(c.app);
        EXPECT_EQ(c.app.editCurve.cancelled, 1) << k.x;
        EXPECT_EQ(c.app.editDraft.startIndex, 20000);
        EXPECT_EQ(c.app.editCurve.ratioPerSample[40000], 1.0f);
        EXPECT_LT(c.platform.elapsedUs(), 1'000'000) << "cancelled at once";
    }
}

TEST(TuneChoice, PointerIsHeldInsideTheRowsAndTheShiftRange) {
    Choice c;
    c.at(0, 400, 20);  // above row 50 and more than 1.3 octaves above row 244 (-99)
    c.clickAt(300, 400, 20);
    chooseTuneTarget(c.app);
    EXPECT_EQ(c.platform.pointer().y, 50);
    // The click far above ends on the highest allowed note row near row 50.
    EXPECT_NEAR(std::log2(c.app.editCurve.ratioPerSample[40000]) * c.app.noteGrid.pixelsPerOctave,
                Choice::kFirstY - tuneSnapRow(50, c.app.noteGrid.rowC3, c.app.noteGrid.pixelsPerOctave), 0.01);
}

}  // namespace
}  // namespace melo
