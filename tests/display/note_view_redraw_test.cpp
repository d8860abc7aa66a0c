// The note view inside the whole-screen redraw: drawn only once a track is loaded, in the
// order staff, position bar, voice-range buttons, waveform and dots, semitone lines, time axis.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/note_grid.h"
#include "state/app_state.h"
#include "analysis/derived_sizes.h"
#include "display/redraw_screen.h"
#include "platform/headless/headless_platform.h"
#include "tests/analysis/loaded_track.h"

namespace melo {
namespace {

constexpr int kWhite = 31;

class NoteViewRedraw : public ::testing::Test {
protected:
    HeadlessPlatform platform;
    AppState app{platform};
    int pixel(int x, int y) const { return app.canvas.getPixel(x, y); }

    void loadTone() {  // 10 s of 220 Hz
        test::loadTrack(app, 44100, 441000, [](long k) {
            return static_cast<int>(std::lround(10000 * std::sin(2 * M_PI * 220 * (k - 1) / 44100.0)));
        });
    }
};

TEST_F(NoteViewRedraw, BeforeAFileIsLoadedTheNoteViewStaysEmpty) {
    // No sample rate, no samples, no grid: nothing of the note view may be drawn or divided.
    for (bool partial : {false, true}) {
        app.view.partialRedraw = partial;
        redrawScreen(app);
        for (int y = 36; y <= 703; y += 1)
            for (int x = 1; x <= 826; x += 5) ASSERT_EQ(pixel(x, y), kWhite) << x << "," << y;
    }
}

TEST_F(NoteViewRedraw, DrawsTheNoteViewInItsOrder) {
    loadTone();
    for (bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "partial redraw" : "full redraw");
        app.view.partialRedraw = partial;
        const double before = platform.clock();
        redrawScreen(app);
        // The window is measured on a worker during the 22 ms wait: the virtual clock runs
        // for the wait only (and 1 us per clock read), never for the measurement.
        EXPECT_NEAR(platform.clock() - before, 0.022, 1e-4);
        EXPECT_EQ(pixel(400, 508), 1);    // C3 line
        EXPECT_EQ(pixel(100, 695), 91);   // the marker of the first 1.55 s
        EXPECT_EQ(pixel(400, 695), 190);  // the position bar
        // The buttons come after the staff and cover the F2 label's right cells (y 656..663).
        EXPECT_EQ(pixel(806, 658), 113);
        EXPECT_EQ(pixel(809, 677), 2);    // the middle button is ticked
        // The waveform is grey, the 220 Hz dots sit on the A3 line (y 310) under the dotted
        // line, and the time axis marks 1 s at x 522.
        int grey = 0;
        for (int x = 26; x <= 800; ++x) grey += pixel(x, 353 + 40) == 7;
        EXPECT_GT(grey, 300);
        int dots = 0;
        for (int x = 40; x <= 800; ++x) dots += pixel(x, 310) == 0;
        EXPECT_GT(dots, 100);
        EXPECT_EQ(pixel(29, 310), 57);
        EXPECT_EQ(pixel(522, 670), 4);
        EXPECT_EQ(app.screenLockOwner, 0);
    }
}

}  // namespace
}  // namespace melo
