// The VIBRATO page: the rate steps, the printed values and their colours, the pacing of held
// arrow keys, and the keys that leave the page, through the headless main loop.
#include <gtest/gtest.h>

#include <vector>

#include "help/vibrato_page.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

TEST(VibratoRate, RightArrowFromFiveClimbsToTwoHundredAndStops) {
    const std::vector<float> expected = {
        5.5, 6, 6.5, 7, 7.5, 8, 8.5, 9, 9.5, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
        22, 24, 26, 28, 30, 34, 38, 42, 50, 60, 70, 80, 90, 100, 120, 140, 160, 180, 200, 200};
    float rate = 5.0f;
    for (float want : expected) {
        rate = stepVibratoRate(rate, +1);
        ASSERT_EQ(rate, want);
    }
}

TEST(VibratoRate, LeftArrowFromTwoHundredFallsToOneAndAHalfAndStops) {
    std::vector<float> expected = {160, 120, 80, 60, 40, 36, 32, 30};
    for (float v = 28; v >= 20; v -= 2) expected.push_back(v);
    for (float v = 19; v >= 10; v -= 1) expected.push_back(v);
    for (float v = 9.5f; v >= 1.5f; v -= 0.5f) expected.push_back(v);
    expected.push_back(1.5f);
    float rate = 200.0f;
    for (float want : expected) {
        rate = stepVibratoRate(rate, -1);
        ASSERT_EQ(rate, want);
    }
}

TEST(VibratoRate, WithoutAnArrowTheRateIsHeldToHalfHertz) {
    EXPECT_EQ(stepVibratoRate(5.0f, 0), 5.0f);
    EXPECT_EQ(stepVibratoRate(6.3f, 0), 6.0f);
}

TEST(VibratoRate, BothArrowsHeldStepDownAndThenUp) {
    struct Case { float from, want; };
    // 1.5 cannot go down but goes up; 200 goes down to 160 and from there up to 180; 50 goes
    // down to 30 and from there up to 34.
    for (const Case& k : {Case{1.5f, 2.0f}, Case{5.0f, 5.0f}, Case{200.0f, 180.0f}, Case{50.0f, 34.0f}})
        EXPECT_EQ(stepVibratoRate(k.from, true, true), k.want) << k.from;
    EXPECT_EQ(stepVibratoRate(5.0f, true, false), 4.5f);
    EXPECT_EQ(stepVibratoRate(5.0f, false, true), 5.5f);
    EXPECT_EQ(stepVibratoRate(6.3f, false, false), 6.0f);
}

TEST(VibratoRate, PicturesBelowAndFromTenHertz) {
    EXPECT_EQ(vibratoRateText(1.5f), "  1.5");
    EXPECT_EQ(vibratoRateText(9.5f), "  9.5");
    EXPECT_EQ(vibratoRateText(10.0f), "   10");
    EXPECT_EQ(vibratoRateText(200.0f), "  200");
}

// The page's frame is 140, 65, 640, 373: text column K = 22 and row R = 10. The rate line
// (offset 34) and the strength line (offset 39) are drawn from pixel rows 352 and 392; their
// gaps begin 43 and 45 characters in, at x 520 and 536.
constexpr int kRateX = 520, kRateY = 352;
constexpr int kStrengthX = 536, kStrengthY = 392;
constexpr int kPageFace = 115;

// Whether the frame shows `text` as opaque cell text at pixel (x, y) in `ink` on the page face.
::testing::AssertionResult showsText(const ShownFrame& f, int x, int y, const std::string& text, int ink) {
    Canvas glyphs;
    glyphs.setTextColours(ink, kPageFace);
    glyphs.locate(y / 8 + 1, x / 8 + 1);
    glyphs.printAt(text);
    for (int py = y; py < y + 8; ++py)
        for (int px = x; px < x + 8 * static_cast<int>(text.size()); ++px) {
            const int want = glyphs.getPixel(px, py);
            const int got = f.pixels[static_cast<std::size_t>(py) * Canvas::kWidth + px];
            if (got != want)
                return ::testing::AssertionFailure() << "\"" << text << "\" at (" << px << "," << py
                                                     << "): " << got << " instead of " << want;
        }
    return ::testing::AssertionSuccess();
}

int pixel(const ShownFrame& f, int x, int y) { return f.pixels[static_cast<std::size_t>(y) * Canvas::kWidth + x]; }

// A loaded track with the pointer on the VIBRATO button and F1 pressed at kStart + 100.
struct VibratoPage : LoopSession {
    static constexpr std::int64_t kOpen = kStart + 100;
    VibratoPage() {
        s.platform.schedule(TimelineEvent::pointerMove(kStart, 890, 195));
        hold(kOpen, 150, scan::F1);
    }
    // Presses a key at `at` for 150 ms, longer than one pass of the page's loop.
    void tap(std::int64_t at, int code) { hold(at, 150, code); }
};

TEST(VibratoPageSession, OpensOverVibratoWithF1AndDropsTheDraft) {
    VibratoPage v;
    v.s.snapshotAt(VibratoPage::kOpen + 400);
    v.tap(VibratoPage::kOpen + 1000, scan::Esc);
    v.run(VibratoPage::kOpen + 2000, [](AppState& app) { app.editDraft.exists = 1; });
    EXPECT_EQ(v.app().editDraft.exists, 0);
    ASSERT_EQ(v.s.snapshots.size(), 1u);
    EXPECT_EQ(pixel(v.s.snapshots[0], 141, 66), kPageFace);
    // The start values on the rows of their lines: 5.0 Hz in blue, 100 %.
    EXPECT_TRUE(showsText(v.s.snapshots[0], kRateX, kRateY, "  5.0", 1));
    EXPECT_TRUE(showsText(v.s.snapshots[0], kStrengthX, kStrengthY, "100", 1));
}

TEST(VibratoPageSession, RateIsRedAboveTwentyAndBlueUpToIt) {
    VibratoPage v;
    v.s.snapshotAt(VibratoPage::kOpen + 400);
    v.tap(VibratoPage::kOpen + 600, scan::Right);
    v.s.snapshotAt(VibratoPage::kOpen + 1000);
    v.tap(VibratoPage::kOpen + 1200, scan::Esc);
    v.run(VibratoPage::kOpen + 2500, [](AppState& app) { app.settings.vibratoRate = 20.0f; });
    ASSERT_EQ(v.s.snapshots.size(), 2u);
    EXPECT_TRUE(showsText(v.s.snapshots[0], kRateX, kRateY, "   20", 1));
    EXPECT_TRUE(showsText(v.s.snapshots[1], kRateX, kRateY, "   22", 4));
    EXPECT_EQ(v.app().settings.vibratoRate, 22.0f);
}

TEST(VibratoPageSession, StrengthShowsOneToFourHundredAndStopsAtFour) {
    VibratoPage v;
    std::vector<std::int64_t> shots;
    for (int i = 0; i < 4; ++i) {
        v.tap(VibratoPage::kOpen + 600 + 700 * i, scan::Up);
        shots.push_back(VibratoPage::kOpen + 1000 + 700 * i);
        v.s.snapshotAt(shots.back());
    }
    v.tap(VibratoPage::kOpen + 3600, scan::Esc);
    v.run(VibratoPage::kOpen + 4500);
    ASSERT_EQ(v.s.snapshots.size(), 4u);
    const char* expected[] = {"200", "300", "400", "400"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(showsText(v.s.snapshots[i], kStrengthX, kStrengthY, expected[i], 1)) << i;
    EXPECT_EQ(v.app().settings.vibratoStrength, 4);
}

TEST(VibratoPageSession, HeldArrowStepsTheRateAboutEveryTwelveHundredthsOfASecond) {
    VibratoPage v;
    v.hold(VibratoPage::kOpen + 600, 1200, scan::Right);
    v.tap(VibratoPage::kOpen + 2500, scan::Esc);
    v.run(VibratoPage::kOpen + 3500);
    // From 5.0 the rate climbs in 0.5 Hz steps up to 10; count the steps taken in 1.2 s.
    const float rate = v.app().settings.vibratoRate;
    ASSERT_LE(rate, 10.0f);
    const int steps = static_cast<int>((rate - 5.0f) / 0.5f);
    EXPECT_LE(steps, 1.2 / 0.12 + 1);
    EXPECT_GE(steps, 1.2 / 0.12 - 2);
    // Strength steps are slower: one per 0.25 s.
    VibratoPage s;
    s.hold(VibratoPage::kOpen + 600, 400, scan::Up);
    s.tap(VibratoPage::kOpen + 2500, scan::Esc);
    s.run(VibratoPage::kOpen + 3500);
    EXPECT_EQ(s.app().settings.vibratoStrength, 3);  // from 1: steps at 0 and 0.25 s
}

TEST(VibratoPageSession, OppositeArrowsHeldTogetherStepDownAndUpInEachPass) {
    VibratoPage v;
    for (int code : {scan::Left, scan::Right, scan::Down}) v.hold(VibratoPage::kOpen + 600, 700, code);
    // Up outlasts Down by more than one strength wait, so the last step down is followed by
    // its step up.
    v.hold(VibratoPage::kOpen + 600, 1000, scan::Up);
    v.tap(VibratoPage::kOpen + 2000, scan::Esc);
    v.run(VibratoPage::kOpen + 3000, [](AppState& app) {
        app.settings.vibratoRate = 1.5f;
        app.settings.vibratoStrength = 4;
    });
    // Each pass: 1.5 Hz cannot go down and goes up to 2, 2 goes down to 1.5 and up to 2 again;
    // strength 4 goes down to 3 and back up to 4.
    EXPECT_EQ(v.app().settings.vibratoRate, 2.0f);
    EXPECT_EQ(v.app().settings.vibratoStrength, 4);
}

TEST(VibratoPageSession, LeftByAButtonEscSpaceOrEnterButNotByOtherKeys) {
    struct Case { int code; bool leaves; };  // code 0: a click
    for (const Case& k : {Case{scan::Esc, true}, Case{scan::Space, true}, Case{scan::Enter, true},
                          Case{0, true}, Case{scan::A, false}, Case{scan::Up, false}}) {
        VibratoPage v;
        const std::int64_t at = VibratoPage::kOpen + 800;
        if (k.code == 0)
            v.s.platform.schedule({TimelineEvent::buttonDown(at, kLeftButton), TimelineEvent::buttonUp(at + 60, kLeftButton)});
        else
            v.tap(at, k.code);
        v.s.snapshotAt(at + 600);
        v.tap(at + 1000, scan::Esc);
        v.run(at + 2000);
        ASSERT_EQ(v.s.snapshots.size(), 1u);
        EXPECT_EQ(pixel(v.s.snapshots[0], 141, 66) != kPageFace, k.leaves) << k.code;
        // The click that left the page did not act on the main screen (VIBRATO stays chosen).
        EXPECT_EQ(v.app().settings.tool, EditTool::Tune) << k.code;
    }
}

TEST(VibratoPageSession, TheCloseButtonOnThePageEndsTheProgram) {
    VibratoPage v;
    v.s.platform.setTimeLimitMs(VibratoPage::kOpen + 20000);
    v.run(VibratoPage::kOpen + 800);
    EXPECT_EQ(v.s.exitCode, 0);
    EXPECT_LT(v.s.endUs, (VibratoPage::kOpen + 1500) * 1000);
}

}  // namespace
}  // namespace melo::session
