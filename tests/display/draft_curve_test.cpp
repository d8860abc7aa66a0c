// The draft curve over the note view: dots, white marks, the stretch added behind the drawn
// line, and nothing over the right panel.
#include "display/draft_curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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


// Drawing each dot once per pass must leave exactly the pixels of drawing every position: over
// every zoom level (both rates) and curves of each tool's shape, with and without a stretch
// behind the drawn line, drawn over a screen that already holds marks.
TEST(DraftCurvePlot, EachDotOnceGivesThePixelsOfThePlainLoop) {
    struct Zoom { const char* name; long length; };
    const Zoom zooms[] = {{"detail 44.1", 3675},  {"F5 44.1", 68355},   {"F8 44.1", 326340},
                          {"F10 44.1", 926100},   {"F6 96", 244800},    {"F10 96", 2016000}};
    struct Shape { const char* name; float (*ratio)(double u); long lineEndPercent; };
    const Shape shapes[] = {
        {"SHIFT a fifth up, smoothed ramp", [](double u) { return static_cast<float>(1.0 + 0.5 * std::min(1.0, 4 * u)); }, 0},
        {"VIBRATO depth", [](double u) { return static_cast<float>(1.0 + 0.3 * std::sin(3.1 * u)); }, 0},
        {"TUNE correction, quiet end", [](double u) { return static_cast<float>(1.0 / (1.0 + 0.06 * std::sin(40 * u))); }, 60},
        {"DETUNE zigzag, quiet end", [](double u) { return static_cast<float>(1.0 + 0.03 * std::sin(90 * u)); }, 45},
    };
    for (const Zoom& z : zooms)
        for (const Shape& sh : shapes) {
            HeadlessPlatform platform;
            AppState app{platform};
            app.noteGrid.pixelsPerOctave = 264.09f;
            app.editCurve.firstY = 420;
            app.view.lengthSamples = z.length;
            app.editCurve.ratioPerSample.reset(-2401, z.length + 40000, 1.0f);
            const long start = z.length / 20, end = z.length - z.length / 50;
            for (long i = start; i <= end; ++i)
                app.editCurve.ratioPerSample[i] = sh.ratio(static_cast<double>(i - start) / static_cast<double>(end - start));
            const long lineEnd = sh.lineEndPercent == 0 ? 0 : start + (end - start) * sh.lineEndPercent / 100;
            if (lineEnd != 0)
                for (long i = lineEnd; i <= end; ++i) app.editCurve.ratioPerSample[i] = 1.0f;
            app.editDraft = {.exists = 1, .startIndex = static_cast<std::int32_t>(start), .endIndex = static_cast<std::int32_t>(end),
                             .lineEnd = static_cast<std::int32_t>(lineEnd), .timeOffset = 0};
            Canvas& c = app.canvas;
            c.clearScreen();
            for (int x = 0; x < Canvas::kWidth; x += 7) c.drawLine(x, 35, x, 703, 3 + x % 5);
            const auto screen = [&c] {
                return std::vector<std::uint8_t>(c.pixels(), c.pixels() + Canvas::kWidth * Canvas::kHeight);
            };
            const std::vector<std::uint8_t> before = screen();
            const PixelImage marks = c.copyRegion(0, 0, Canvas::kWidth - 1, Canvas::kHeight - 1);
            plotDraftCurveLiteral(app);
            const std::vector<std::uint8_t> plain = screen();
            c.pasteRegion(0, 0, marks);
            ASSERT_EQ(screen(), before);
            plotDraftCurve(app);
            ASSERT_NE(plain, before) << z.name << ", " << sh.name;
            EXPECT_EQ(screen(), plain) << z.name << ", " << sh.name;
        }
}

}  // namespace
}  // namespace melo
