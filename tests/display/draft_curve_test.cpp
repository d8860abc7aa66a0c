// The draft curve over the note view: dots, white marks, the stretch added behind the drawn
// line, and nothing over the right panel.
#include "display/draft_curve.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "state/app_state.h"

namespace melo {
namespace {

struct DraftCurve : ::testing::Test {
    HeadlessPlatform platform;
    AppState app{platform};

    void SetUp() override {
        app.canvas.setTextColours(0, 31);
        app.canvas.clearScreen();
        app.noteGrid.pixelsPerOctave = 264.0f;
        app.editCurve.firstY = 400;
        app.editCurve.ratioPerSample.reset(-2401, 20000, 1.0f);
        // The detail view: a line whose tail and margin reach far past the window's end.
        app.view.lengthSamples = 3675;
        app.editDraft = {.exists = 1, .startIndex = 100, .endIndex = 6000, .lineEnd = 2000, .timeOffset = 0};
    }
    int pixel(int x, int y) const { return app.canvas.getPixel(x, y); }
};

TEST_F(DraftCurve, MarksTheDrawnLineAndTheQuietStretchButNeverTheRightPanel) {
    app.editCurve.ratioPerSample[100] = 2.0f;  // one octave up: row 400 - 264 = 136
    plotDraftCurve(app);
    // i = 100 at x round(26 + 774 * 100 / 3675) = 47: a dot of colour 58 with a white centre.
    EXPECT_EQ(pixel(47, 136), 15);
    EXPECT_EQ(pixel(47, 138), 58);
    // i = 115 at x 50, row 400.
    EXPECT_EQ(pixel(50, 400), 15);
    EXPECT_EQ(pixel(50, 402), 58);
    // Behind lineEnd (i = 2005, x 448; i = 2020, x 451): dots of colour 55, a white pixel
    // 3 to the left of each centre.
    EXPECT_EQ(pixel(448, 400), 15);
    EXPECT_EQ(pixel(445, 400), 15);
    EXPECT_EQ(pixel(451, 402), 55);
    // The last centre left of x 800 is i = 3670 at x 799; its dot reaches x 801. Behind it the
    // curve runs on to x 1290: nothing of it may reach the panel.
    for (int y = 390; y <= 410; ++y)
        for (int x = 802; x < Canvas::kWidth; ++x) ASSERT_EQ(pixel(x, y), 31) << x << "," << y;
    EXPECT_EQ(pixel(799, 402), 55) << "the last dot, centred left of x 800";
}

TEST_F(DraftCurve, NothingWithoutADraft) {
    app.editDraft.exists = 0;
    plotDraftCurve(app);
    for (int x = 26; x < 800; ++x) ASSERT_EQ(pixel(x, 400), 31) << x;
}

}  // namespace
}  // namespace melo
