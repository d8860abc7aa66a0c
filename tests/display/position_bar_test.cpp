// The position bar and its marker, and dragging the marker on the headless backend.
#include "display/position_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/note_grid.h"
#include "state/app_state.h"
#include "analysis/derived_sizes.h"
#include "display/note_view.h"
#include "platform/headless/headless_platform.h"
#include "tests/analysis/loaded_track.h"

namespace melo {
namespace {

constexpr int kWhite = 31;

TEST(PositionBar, MarkerShowsTheWindowWithRoundedEnds) {
    struct Case {
        const char* what;
        std::int32_t count, start, length;
        int left, right;
        int firstX;                 // where `pixels` begins
        std::vector<int> pixels;    // colours from firstX on, the same in every row 690..701
    };
    const Case cases[] = {
        {"window at the start", 441000, 1, 68355, 26, 146, 25,
         {kWhite, 0, 84, 85, 86, 87, 88, 89, 90, 91, 91}},
        {"its right end", 441000, 1, 68355, 26, 146, 136, {91, 91, 91, 90, 89, 88, 87, 86, 85, 84, 0, 190}},
        {"window at the end", 441000, 441001 - 68355, 68355, 680, 800, 679,
         {190, 0, 84, 85, 86, 87, 88, 89, 90, 91, 91}},
        {"its right end", 441000, 441001 - 68355, 68355, 680, 800, 790,
         {91, 91, 91, 90, 89, 88, 87, 86, 85, 84, 0, kWhite}},
        // 8 pixels wide: the right rounding (from the right edge down to left + 4) overlaps
        // the left one.
        {"8 pixels wide", 6613346, 1, 68355, 26, 34, 25, {kWhite, 0, 84, 85, 88, 87, 86, 85, 84, 0, 190}},
        // Narrower than 4 pixels: only the left rounding and the two edges.
        {"3 pixels wide", 17635590, 1, 68355, 26, 29, 25, {kWhite, 0, 84, 85, 0, 190, 190}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        HeadlessPlatform platform;
        AppState app(platform);
        app.canvas.setTextColours(0, kWhite);
        app.canvas.clearScreen();
        app.workTrack.sampleCount = k.count;
        app.view.startSample = k.start;
        app.view.lengthSamples = k.length;
        drawPositionBar(app);
        EXPECT_EQ(app.view.markerLeft, k.left);
        EXPECT_EQ(app.view.markerRight, k.right);
        for (int y = 689; y <= 702; ++y)
            for (std::size_t i = 0; i < k.pixels.size(); ++i) {
                const int x = k.firstX + static_cast<int>(i);
                const int expected = (y == 689 || y == 702) ? kWhite : k.pixels[i];
                ASSERT_EQ(app.canvas.getPixel(x, y), expected) << "x " << x << ", y " << y;
            }
    }
}

// A 30-second track at 44.1 kHz in the F5 window, ready to be redrawn while dragging.
class PositionBarDrag : public ::testing::Test {
protected:
    static constexpr std::int32_t kCount = 1323000;
    HeadlessPlatform platform;
    AppState app{platform};

    void SetUp() override {
        platform.setTimeLimitMs(60000);
        app.canvas.setTextColours(0, kWhite);
        app.canvas.clearScreen();
        test::loadTrack(app, 44100, kCount, [](long k) {
            return static_cast<int>(std::lround(8000 * std::sin(2 * M_PI * 220 * k / 44100.0)));
        });
    }
    // Press at x `fromX` now, the moves at their times (ms from now), release at `upMs`.
    void drag(int fromX, const std::vector<std::pair<int, int>>& moves, int upMs) {
        const std::int64_t now = platform.elapsedUs() / 1000 + 1;
        std::vector<TimelineEvent> events{TimelineEvent::pointerMove(now, fromX, 695),
                                          TimelineEvent::buttonDown(now, kLeftButton)};
        for (const auto& [ms, x] : moves) events.push_back(TimelineEvent::pointerMove(now + ms, x, 695));
        events.push_back(TimelineEvent::buttonUp(now + upMs, kLeftButton));
        platform.schedule(events);
        platform.sleepMs(1);  // the press is taken in
        dragWindowMarker(app);
        endedAfterMs = platform.elapsedUs() / 1000 - now;
    }
    std::int64_t endedAfterMs = 0;
    int shown(int x, int y) const {
        return platform.shownFrame().pixels[static_cast<std::size_t>(y) * Canvas::kWidth + x];
    }
};

TEST_F(PositionBarDrag, MovesOfMoreThanFivePixelsScrollFromTheLastPositionThatDid) {
    drawVoiceRangeButtons(app);
    // 4 pixels: nothing; 10: the window moves; 3 more: nothing; 7 more than the last move.
    drag(100, {{200, 104}, {400, 110}, {600, 113}, {800, 117}}, 1000);
    // nearest(10 / 774 * 1323000 + 1) = 17094, then nearest(7 / 774 * 1323000 + 17094).
    EXPECT_EQ(app.view.startSample, 29059);
    EXPECT_EQ(app.view.markerLeft, 43);
    EXPECT_GE(endedAfterMs, 1000);  // it polled every 50 ms until the release
    EXPECT_LE(endedAfterMs, 1051);
    // Shown as drawn: the marker's left edge, the staff, the waveform; the voice-range buttons
    // are gone until the next full redraw.
    EXPECT_EQ(shown(43, 695), 0);
    EXPECT_EQ(shown(400, 508), 1);
    EXPECT_EQ(shown(806, 651), kWhite);
    EXPECT_EQ(app.screenLockOwner, 0);
    EXPECT_FALSE(app.canvas.locked());
    EXPECT_EQ(app.canvas.textForeground(), 0);
    EXPECT_EQ(app.canvas.textBackground(), kWhite);
}

TEST_F(PositionBarDrag, StopsAtTheFirstSampleAndAtTheLastFullWindow) {
    app.view.startSample = 30000;
    drag(100, {{200, 50}}, 400);
    EXPECT_EQ(app.view.startSample, 1);
    EXPECT_EQ(app.view.markerLeft, 26);
    drag(50, {{200, 810}}, 400);
    EXPECT_EQ(app.view.startSample, kCount + 1 - app.view.zoomF5);
    EXPECT_EQ(app.view.markerRight, 800);
}

TEST_F(PositionBarDrag, IgnoresThePointerOutsideTheWindow) {
    // x reads -1 while the pointer is outside; back inside 2 pixels from the last move.
    drag(100, {{200, 110}, {400, -1}, {600, 112}}, 800);
    EXPECT_EQ(app.view.startSample, 17094);
}

TEST_F(PositionBarDrag, UnderTheRedrawsLockNeitherLocksNorUnlocks) {
    app.screenLockOwner = 1;
    app.canvas.lockScreen();
    drag(100, {{200, 110}}, 400);
    EXPECT_EQ(app.view.startSample, 17094);
    EXPECT_EQ(app.screenLockOwner, 1);
    EXPECT_TRUE(app.canvas.locked());
}

}  // namespace
}  // namespace melo
