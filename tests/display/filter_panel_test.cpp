/*
 * Draws the filter panel for chosen settings and checks the filter name, the frames of its boxes
 * and the disc that marks the note offset. Each case uses a new Screen, so no disc or name from an
 * earlier draw can remain. The panel's geometry constants are compared with plain numbers as well,
 * which ties them to the pixel positions sampled from the drawing.
 */
#include "display/filter_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "state/app_state.h"
#include "platform/headless/headless_platform.h"
#include "tests/display/panel_test_support.h"

namespace melo {
namespace {

using namespace paneltest;

// Black opaque cell text on the face: glyph pixels 0, every other pixel 113.
::testing::AssertionResult showsCellText(const Canvas& c, int row, int column, std::string_view text) {
    // The four-argument version here hides the helper of the same name from unqualified calls in
    // this namespace, so the qualifier is needed to reach it.
    return paneltest::showsCellText(c, row, column, text, 0, false);
}

TEST(FilterPanel, ShowsTheNameOfTheDetectionFilter) {
    const char* names[] = {"FILTER BASS", "FILTER MANN", "FILTER UMIT",
                           "FILTER HMIT", "FILTER FRAU", "FILTER HOCH"};
    // The names are indexed by the numeric value of DetectionFilter, so their order must follow
    // the values 0 to 5.
    for (int f = 0; f <= 5; ++f) {
        Screen s;
        s.app.settings.detectionFilter = static_cast<DetectionFilter>(f);
        drawFilterPanel(s.app);
        EXPECT_TRUE(showsCellText(s.c, 63, 107, names[f]));
    }
}

TEST(FilterPanel, BoxesDividerAndTheGeometryTheClickHandlingUses) {
    EXPECT_EQ(kFilterPanelLeft, 842);
    EXPECT_EQ(kFilterPanelRight, 939);
    EXPECT_EQ(kFilterPanelMiddle, 890);
    EXPECT_EQ(kFilterStepTop, 507);
    EXPECT_EQ(kFilterStepBottom, 533);
    Screen s;
    s.app.settings.noteOffset = 0.66f;  // keeps the disc away from the middle
    drawFilterPanel(s.app);
    // Black outlines of the three boxes, under a grey outline around the upper two.
    for (auto [x, y] : {std::pair{842, 487}, {939, 487}, {842, 507}, {939, 520}, {842, 533},
                        {939, 533}, {842, 549}, {939, 549}, {842, 540}, {939, 540}, {900, 549},
                        {890, 507}, {890, 520}, {890, 533}})
        EXPECT_EQ(s.c.getPixel(x, y), 0) << x << "," << y;
    for (auto [x, y] : {std::pair{841, 486}, {940, 486}, {841, 534}, {940, 534}, {880, 534},
                        {841, 500}, {940, 500}, {900, 486}})
        EXPECT_EQ(s.c.getPixel(x, y), 23) << x << "," << y;
    for (auto [x, y] : {std::pair{843, 488}, {938, 506}, {889, 510}, {891, 532}, {843, 535},
                        {938, 548}})
        EXPECT_EQ(s.c.getPixel(x, y), kFace) << x << "," << y;
    for (auto [x, y] : {std::pair{840, 486}, {941, 534}, {841, 535}, {841, 550}, {940, 540}})
        EXPECT_EQ(s.c.getPixel(x, y), kPanel) << x << "," << y;
    // " -     +": the divider runs through the blank in column 112.
    EXPECT_TRUE(showsCellText(s.c, 66, 108, " -  "));
    // Column 112 covers x 888 to 895 and holds the divider at 890, so the text is checked in two
    // parts around it. The loop then samples rows 520 to 527, those of text row 66, where opaque
    // text drawn after the divider would have wiped it out.
    EXPECT_TRUE(showsCellText(s.c, 66, 113, "  +"));
    for (int y = 520; y <= 527; ++y) {
        EXPECT_EQ(s.c.getPixel(889, y), kFace);
        EXPECT_EQ(s.c.getPixel(890, y), 0);
    }
}

TEST(FilterPanel, OffsetDiscMoves35PixelsPerUnitFromTheMiddle) {
    // 0.33 gives 901.55 and -0.668 gives 866.62; cutting off the fraction would put the disc at
    // 901 and 866, so these two cases pin the rounding.
    struct Case { float offset; int x; };
    // 890 + 35 * offset, rounded to the nearest pixel.
    for (const Case& k : {Case{0.0f, 890}, Case{-0.34f, 878}, Case{0.33f, 902}, Case{0.66f, 913},
                          Case{-0.668f, 867}}) {
        SCOPED_TRACE(k.offset);
        Screen s;
        s.app.settings.noteOffset = k.offset;
        drawFilterPanel(s.app);
        // Below the text line: the disc of colour 3 inside its circle of colour 8.
        EXPECT_EQ(s.c.getPixel(k.x, 547), 3);
        EXPECT_EQ(s.c.getPixel(k.x - 2, 547), 3);
        EXPECT_EQ(s.c.getPixel(k.x + 2, 547), 3);
        for (int dx = -2; dx <= 2; ++dx) EXPECT_EQ(s.c.getPixel(k.x + dx, 548), 8);
        for (int dx : {-4, -3, 3, 4}) EXPECT_EQ(s.c.getPixel(k.x + dx, 547), 8) << dx;
        EXPECT_EQ(s.c.getPixel(k.x + 5, 547), kFace);
        EXPECT_EQ(s.c.getPixel(k.x - 5, 547), kFace);
        // Over the disc, "Offset F2" in black from (854, 539).
        Canvas glyphs;
        glyphs.drawText(854, 539, "Offset F2", 1);
        int ink = 0;
        for (int y = 539; y <= 546; ++y)
            for (int x = 854; x <= 925; ++x)
                if (glyphs.getPixel(x, y) == 1) {
                    // Counted so that an empty glyph mask cannot let the loop pass without
                    // comparing a pixel.
                    ++ink;
                    EXPECT_EQ(s.c.getPixel(x, y), 0) << x << "," << y;
                }
        EXPECT_GT(ink, 0);
    }
}

}  // namespace
}  // namespace melo
