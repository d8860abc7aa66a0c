// TUNE, DETUNE and the vibrato settings in whole sessions, judged by the pitch of the rendered
// samples: a flat sung note pulled onto A3, detuned copies that stay within their key's range,
// and a vibrato at the rate set on the VIBRATO page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/engine/pitch_probe.h"
#include "tests/session/line_session.h"

namespace melo::session {
namespace {

constexpr int kRate = 44100;
constexpr double kA3 = 220.0;

// A loaded 12-second track of `tone`, the main loop idle from kStart on.
struct ToneSession : ToneTrackSession {
    using ToneTrackSession::ToneTrackSession;
    // The draft as the audition plays it.
    std::function<double(long)> draft() {
        return [this](long i) { return static_cast<double>(app().windows.draftWindow[i]); };
    }
    // Pitch in cents against `hz` of frames of 2048 samples every `hop` over [from, to).
    std::vector<double> centsOver(long from, long to, long hop, double hz) {
        std::vector<double> out;
        for (double f : probe::pitchTrack(draft(), from, to, hop, 2048, kRate, 100, 500)) out.push_back(probe::cents(f, hz));
        return out;
    }
};

// The row a frequency is drawn on: 2365 - 381 ln f (middle voice range).
int rowOf(double hz) { return static_cast<int>(std::lround(2365 - 381 * std::log(hz))); }

TEST(TuneSession, AFlatSungNoteTracedAndClickedOnA3SoundsOnA3) {
    const double sung = kA3 * std::pow(2.0, -40.0 / 1200);  // 40 cents flat
    ToneSession t(probe::sungTone(sung, kRate, 12.0, 14000));
    const std::int64_t at = ToneSession::kStart + 500;
    const int traced = rowOf(sung);  // the dots of the sung note
    t.hold(at, 1500, scan::LShift);
    t.click(at + 200, 100, traced);
    t.click(at + 600, 300, traced);
    t.click(at + 1000, 500, traced);
    // The target: the A3 line (row 310.0), clicked a few pixels off.
    t.move(at + 1800, 400, 312);
    t.click(at + 2100, 400, 312);
    t.run(at + 12000, [](AppState& app) { app.settings.tool = EditTool::Tune; });
    const AppState& app = t.app();
    ASSERT_EQ(app.editDraft.exists, 1);
    // The line runs from window index 16341 (x 100) to 104669 (x 500); inside it, away from
    // the smoothed ends, the note sounds on A3.
    const std::vector<double> c = t.centsOver(20000, 100000, 1000, kA3);
    double mean = 0;
    for (double v : c) mean += v;
    mean /= static_cast<double>(c.size());
    EXPECT_NEAR(mean, 0.0, 5.0);
    // Before the lead-in the track is untouched: still 40 cents flat.
    const double before = probe::cents(probe::measurePitchHz(t.draft(), 2000, 4096, kRate, 100, 500), kA3);
    EXPECT_NEAR(before, -40.0, 13.0);  // the sung vibrato swings 12 cents
}

TEST(TuneSession, LeavingTheNoteViewWhileChoosingCancelsTheLine) {
    ToneSession t(probe::sungTone(215, kRate, 0.0, 14000));
    const std::int64_t at = ToneSession::kStart + 500;
    t.hold(at, 1500, scan::LShift);
    t.click(at + 200, 100, 320);
    t.click(at + 600, 300, 320);
    t.move(at + 1800, 20, 300);  // left of x 26
    t.click(at + 2500, 400, 310);
    t.run(at + 6000, [](AppState& app) { app.settings.tool = EditTool::Tune; });
    EXPECT_EQ(t.app().editDraft.exists, 0);
    EXPECT_EQ(t.app().editCurve.cancelled, 1);
    EXPECT_TRUE(t.s.platform.playedFiles().empty());
}

// One row of the note view is 1200 / (381 ln 2) = 4.54 cents.
constexpr double kCentsPerRow = 1200 / 264.0911;

// A steady sung-like tone with the DETUNE tool chosen; digits typed at given times.
struct DetuneSession : ToneSession {
    DetuneSession() : ToneSession(probe::sungTone(kA3, kRate, 0.0, 12000)) {}
    void type(std::int64_t at, char digit) {
        s.platform.schedule({TimelineEvent::keyDown(at, scan::Digit1 + digit - '1'),
                             TimelineEvent::keyUp(at + 60, scan::Digit1 + digit - '1')});
    }
    void run(std::int64_t closeAt) {
        ToneSession::run(closeAt, [](AppState& app) { app.settings.tool = EditTool::Detune; });
    }
};

TEST(DetuneSession, KeysDetuneWithinTheirRowsWithKorrekturOffForTheRenderOnly) {
    struct Case { char key; int rows; };
    for (const Case& k : {Case{'1', 2}, Case{'7', 21}, Case{'9', 27}}) {
        DetuneSession d;
        d.type(ToneSession::kStart + 500, k.key);
        d.s.snapshotAt(ToneSession::kStart + 2500);  // while the audition plays
        d.run(ToneSession::kStart + 9000);
        const AppState& app = d.app();
        ASSERT_EQ(app.editDraft.exists, 1) << k.key;
        // Six random points between x 60 and 570, within the key's rows of row 420.
        EXPECT_EQ(app.editCurve.pointCount, 7);
        for (int p = 1; p <= 6; ++p) {
            EXPECT_GE(app.editCurve.points[p].x, 60);
            EXPECT_LE(app.editCurve.points[p].x, 570);
            EXPECT_LE(std::abs(app.editCurve.points[p].y - 420), k.rows);
        }
        // What is heard never moves further from the original than the key's rows allow, and
        // comes near that: every point lies at least 0.4 of them away.
        const std::vector<double> c = d.centsOver(app.editDraft.startIndex, app.editDraft.endIndex, 500, kA3);
        double furthest = 0;
        for (double v : c) furthest = std::max(furthest, std::fabs(v));
        EXPECT_LE(furthest, k.rows * kCentsPerRow + 1.0) << k.key;
        EXPECT_GE(furthest, 0.4 * k.rows * kCentsPerRow * 0.9) << k.key;
        // KORREKTUR was off while rendering (its button drawn inactive, text colour 21) and is
        // on again afterwards.
        ASSERT_EQ(d.s.snapshots.size(), 1u);
        int inactiveText = 0;
        for (int y = 281; y <= 289; ++y)
            for (int x = 848; x <= 932; ++x)
                inactiveText += d.s.snapshots[0].pixels[static_cast<std::size_t>(y) * Canvas::kWidth + x] == 21;
        EXPECT_GT(inactiveText, 20) << k.key;
        EXPECT_TRUE(app.settings.korrektur);
        // The reminder stays on screen while the draft plays (the position line may cross it).
        EXPECT_LE(missingGlyphPixels(d.s.snapshots[0], 120, 536,
                                     "SPEICHERN nicht vergessen.     Tipp: Zoom schlau w\x84hlen.", 0),
                  8)
            << k.key;
    }
}

TEST(DetuneSession, AnotherKeyRendersANewVariant) {
    DetuneSession d;
    d.type(ToneSession::kStart + 500, '7');
    d.run(ToneSession::kStart + 7000);
    const auto first = d.app().editCurve.points;
    DetuneSession again;
    again.type(ToneSession::kStart + 500, '7');
    again.type(ToneSession::kStart + 7000, '7');
    again.run(ToneSession::kStart + 14000);
    const auto second = again.app().editCurve.points;
    bool differs = false;
    for (int p = 1; p <= 6; ++p) differs = differs || first[p].x != second[p].x || first[p].y != second[p].y;
    EXPECT_TRUE(differs);
    EXPECT_EQ(again.s.platform.playedFiles().size(), 2u);
    EXPECT_EQ(again.app().editDraft.exists, 1);
}

TEST(DetuneSession, ShiftOnlyFlashesTheNotice) {
    DetuneSession d;
    d.hold(ToneSession::kStart + 500, 300, scan::LShift);
    d.s.snapshotAt(ToneSession::kStart + 700);
    d.run(ToneSession::kStart + 13000);
    EXPECT_EQ(d.app().editDraft.exists, 0);
    EXPECT_TRUE(d.s.platform.playedFiles().empty());
    const auto& cursors = d.s.platform.cursorHistory();
    EXPECT_EQ(std::find(cursors.begin(), cursors.end(), SystemCursor::Crosshair), cursors.end());
    // The notice strip shows the notice.
    ASSERT_EQ(d.s.snapshots.size(), 1u);
    EXPECT_EQ(d.s.snapshots[0].pixels[2 * Canvas::kWidth + 2], 115);
    EXPECT_EQ(missingGlyphPixels(d.s.snapshots[0], 16, 6, "DETUNE ... BITTE EINE DER TASTEN  [1]  BIS  [9] dr\x81" "cken.", 0), 0);
    EXPECT_EQ(missingGlyphPixels(d.s.snapshots[0], 16, 18, "           Linienzeichnen mit SHIFT & Maus geht hier nicht.", 0), 0);
}

TEST(DetuneSession, AWindowCloseDuringTheShiftNoticeEndsTheProgram) {
    // Nothing unsaved: the close ends the program at once, not at the session's own close.
    DetuneSession d;
    d.hold(ToneSession::kStart + 500, 100, scan::LShift);
    d.s.platform.schedule(TimelineEvent::close(ToneSession::kStart + 3000));  // the notice is up
    d.run(ToneSession::kStart + 30000);
    EXPECT_EQ(d.s.exitCode, 0);
    EXPECT_LT(d.s.endUs, (ToneSession::kStart + 3500) * 1000);
}

TEST(VibratoSession, TheNextRenderUsesTheRateSetOnThePage) {
    ToneSession t(probe::sungTone(kA3, kRate, 0.0, 12000));
    const std::int64_t at = ToneSession::kStart + 100;
    // F1 over the VIBRATO button; two steps of the right arrow: 5.0 to 6.0 Hz; Esc.
    t.move(at, 890, 195);
    t.hold(at + 100, 150, scan::F1);
    t.hold(at + 600, 150, scan::Right);
    t.hold(at + 1000, 150, scan::Right);
    t.hold(at + 1400, 150, scan::Esc);
    // A line rising 30 rows over its first point and held there.
    t.hold(at + 2500, 1500, scan::LShift);
    t.click(at + 2700, 100, 400);
    t.click(at + 3100, 250, 370);
    t.click(at + 3500, 500, 370);
    t.run(at + 12000, [](AppState& app) { app.settings.tool = EditTool::Vibrato; });
    const AppState& app = t.app();
    EXPECT_EQ(app.settings.vibratoRate, 6.0f);
    ASSERT_EQ(app.editDraft.exists, 1);
    // Between x 250 and 500 (window indices 49465 to 104669) the pitch swings at the rate.
    const auto track = probe::pitchTrack(t.draft(), 52000, 102000, 441, 1400, kRate, 100, 500);
    const double hz = probe::oscillationHz(track, 0.01);
    EXPECT_NEAR(hz / (1.003 * 6.0), 1.0, 0.02) << hz;
    // And it swings: 1 + 0.15 (q - 1) with q = 2^(30 / 264.09) is about +-21 cents.
    const auto [low, high] = std::minmax_element(track.begin(), track.end());
    EXPECT_GT(probe::cents(*high, *low), 25.0);
}

}  // namespace
}  // namespace melo::session
