// The pitch of a waiting draft on screen, and TUNE points that follow the dots: whole
// sessions on a steady sung-like tone, judged by the pixels shown and the rendered samples.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "display/draft_curve.h"
#include "platform/cp437.h"
#include "state/settings_file.h"
#include "tests/engine/pitch_probe.h"
#include "tests/session/line_session.h"

namespace melo::session {
namespace {

constexpr int kRate = 44100;

// The row the note view draws a frequency on: nearest(2365 - 381 ln f) (middle voice range).
double rowOf(double hz) { return 2365 - 381 * std::log(hz); }

// A 12-second track of one tone, loaded; the main loop idle from kStart on, with a tool chosen.
struct ToneTrack : ToneTrackSession {
    using ToneTrackSession::ToneTrackSession;
    void run(std::int64_t closeAt, EditTool tool) {
        ToneTrackSession::run(closeAt, [tool](AppState& app) { app.settings.tool = tool; });
    }
    int pixel(std::size_t frame, int x, int y) const {
        return s.snapshots.at(frame).pixels[static_cast<std::size_t>(y) * Canvas::kWidth + static_cast<std::size_t>(x)];
    }
};

TEST(DraftPitchSession, AFifthUpShowsTheDraftsDotsOnItsNewRowsUntilEsc) {
    ToneTrack t(probe::sungTone(220.0, kRate, 0.0, 14000));
    const std::int64_t at = ToneTrack::kStart + 500;
    t.s.snapshotAt(at - 100);  // 0: the track's dots only
    // From well below the dots (row 311 of 220 Hz) a fifth up (154 rows), held to x 500.
    t.hold(at, 1200, scan::LShift);
    t.click(at + 200, 100, 480);
    t.click(at + 600, 200, 326);
    t.click(at + 1000, 500, 326);
    t.s.snapshotAt(at + 3500);  // 1: the audition plays
    t.hold(at + 6000, 100, scan::Esc);
    t.s.snapshotAt(at + 7000);  // 2: the draft dropped
    t.run(at + 8000, EditTool::Shift);
    ASSERT_EQ(t.s.snapshots.size(), 3u);

    // The edited columns: from the smoothed start of the line to the end of its tail.
    const int left = static_cast<int>(std::lround(26 + 774.0 * (2 * 16341 - 16341 - 800) / 170914.0));
    const int right = 800;
    const int row330 = static_cast<int>(std::lround(rowOf(220.0 * 1.4983)));  // 156
    long onNewRows = 0, elsewhere = 0;
    for (int y = 36; y < 704; ++y)
        for (int x = 0; x < 828; ++x) {
            if (t.pixel(1, x, y) != kDraftPitchColour || t.pixel(0, x, y) == kDraftPitchColour) continue;
            if (x < left || x > right) ++elsewhere;
            // Over the steady part of the line the dots lie on the rows of 330 Hz: a dot is 5
            // rows high, its centre within 2 rows (9 cents) of the row of 329.6 Hz.
            if (x > 230 && x < 480) {
                if (std::abs(y - row330) <= 4) ++onNewRows;
                else ++elsewhere;
            }
        }
    EXPECT_GT(onNewRows, 200) << "dots of the draft's colour on the rows of about 330 Hz";
    EXPECT_EQ(elsewhere, 0) << "nothing new outside the edited columns and rows";
    // Esc drops the draft and its dots.
    long left2 = 0;
    for (int y = 36; y < 704; ++y)
        for (int x = 0; x < 828; ++x) left2 += t.pixel(2, x, y) == kDraftPitchColour && t.pixel(0, x, y) != kDraftPitchColour;
    EXPECT_EQ(left2, 0);
    EXPECT_EQ(t.app().editDraft.exists, 0);
}

// The E4 of a sung-like note 40 cents sharp, traced 5 rows below its dots and pulled onto the
// E4 line; judged by the pitch of the rendered samples.
struct TracedE4 {
    static constexpr double kE4 = 329.63;
    double sungHz = kE4 * std::pow(2.0, 40.0 / 1200);
    ToneTrack t{probe::sungTone(sungHz, kRate, 0.0, 14000)};
    double landedCents = 0;  // against E4

    explicit TracedE4(bool switchOff) {
        std::int64_t at = ToneTrack::kStart + 500;
        if (switchOff) {
            t.hold(at, 80, scan::F1 + 3);  // F4: off (the flash notice waits for a key)
            t.s.snapshotAt(at + 400);
            t.s.platform.schedule(TimelineEvent::type(at + 2500, "x"));
            at += 3500;
        }
        const int traced = static_cast<int>(std::lround(rowOf(sungHz))) + 5;  // 5 rows below the dots
        t.hold(at, 1500, scan::LShift);
        t.click(at + 200, 100, traced);
        t.click(at + 600, 300, traced);
        t.click(at + 1000, 500, traced);
        // The target: clicked just below the E4 line (row 156), where the mouse snaps to it.
        t.s.platform.schedule(TimelineEvent::pointerMove(at + 1800, 400, 160));
        t.click(at + 2100, 400, 160);
        t.run(at + 12000, EditTool::Tune);
        const AppState& app = t.app();
        if (app.editDraft.exists != 1) return;
        const auto draft = [&app](long i) { return static_cast<double>(app.windows.draftWindow[i]); };
        double sum = 0;
        int n = 0;
        for (double f : probe::pitchTrack(draft, 20000, 100000, 1000, 2048, kRate, 150, 600)) {
            sum += probe::cents(f, kE4);
            ++n;
        }
        landedCents = sum / n;
    }
};

TEST(TuneFollowsDotsSession, ATraceRowsOffTheDotsStillLandsOnTheClickedNote) {
    TracedE4 on(false);
    const AppState& a = on.t.app();
    ASSERT_EQ(a.editDraft.exists, 1);
    EXPECT_TRUE(a.settings.tuneFollowsDots);
    // Every point went from the clicked row onto the dots (row 147.2 of the sung pitch).
    for (int k = 0; k < a.editCurve.pointCount; ++k) EXPECT_NEAR(a.editCurve.points[k].y, rowOf(on.sungHz), 1.5) << k;
    std::printf("[ MEASURED ] F4 on: %.2f cents against E4\n", on.landedCents);
    EXPECT_NEAR(on.landedCents, 0.0, 4.0);

    TracedE4 off(true);
    const AppState& b = off.t.app();
    ASSERT_EQ(b.editDraft.exists, 1);
    EXPECT_FALSE(b.settings.tuneFollowsDots);
    // As before the switch existed: the points stay where they were clicked, and the whole
    // correction is higher by the rows between the trace and the dots (4.54 cents a row).
    for (int k = 0; k < b.editCurve.pointCount; ++k) EXPECT_EQ(b.editCurve.points[k].y, a.editCurve.points[k].y + (b.editCurve.firstY - a.editCurve.firstY)) << k;
    EXPECT_EQ(b.editCurve.firstY, static_cast<int>(std::lround(rowOf(on.sungHz))) + 5);
    std::printf("[ MEASURED ] F4 off: %.2f cents against E4\n", off.landedCents);
    // F4 said so and the settings file keeps it.
    ASSERT_EQ(off.t.s.snapshots.size(), 1u);
    EXPECT_EQ(missingGlyphPixels(off.t.s.snapshots[0], 16, 6, "TUNE folgt den Punkten: AUS", 0), 0);
    EXPECT_EQ(readSetting(b.settingsPath, kTuneFollowsDotsSetting), std::optional<std::string>("0"));
    EXPECT_NEAR(off.landedCents - on.landedCents, (b.editCurve.firstY - a.editCurve.firstY) * 1200 / 264.0911, 1.5);
}

TEST(TuneFollowsDotsSession, TheSettingsFileKeepsTheSwitchOff) {
    for (const bool stored : {false, true}) {
        ToneTrack t(probe::sungTone(220.0, kRate, 0.0, 14000));
        writeSetting(t.s.configFolder + "melodraxium.inf", kTuneFollowsDotsSetting, stored ? "1" : "0");
        t.run(ToneTrack::kStart + 500, EditTool::Tune);
        EXPECT_EQ(t.app().settings.tuneFollowsDots, stored);
    }
}

}  // namespace
}  // namespace melo::session
