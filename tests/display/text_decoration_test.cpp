#include "display/text_decoration.h"

#include <gtest/gtest.h>

#include "platform/canvas.h"

namespace melo {
namespace {

TEST(EmbossedText, ThreeCopiesOneCellRightAndBelowTheCell) {
    Canvas c;
    c.setTextColours(0, 7);
    c.clearScreen();
    drawEmbossedText(c, 2, 3, "\xDB");  // the full block glyph shows each copy's extent
    // Colour 0 copy at (24, 16)..(31, 23), colour 27 one pixel lower right, 30 one upper left.
    EXPECT_EQ(c.getPixel(24, 16), 0);
    EXPECT_EQ(c.getPixel(31, 23), 0);
    EXPECT_EQ(c.getPixel(32, 24), 27);
    EXPECT_EQ(c.getPixel(23, 15), 30);
    EXPECT_EQ(c.getPixel(33, 24), 7);
    EXPECT_EQ(c.getPixel(22, 15), 7);
}

TEST(ShadeTextCells, DarkensTheFacePixelUnderAStrokeUnlessInkFollows) {
    Canvas c;
    c.fillBox(0, 0, 40, 40, 113);
    c.fillBox(8, 8, 15, 8, 0);   // a horizontal stroke at y 8
    c.fillBox(8, 10, 15, 10, 0); // and another two pixels lower
    shadeTextCells(c, 2, 2, 1, 1, 113);
    // y 9: ink above, but ink (0) below too: unchanged.
    EXPECT_EQ(c.getPixel(8, 9), 113);
    // y 11: ink above, face below: the dark edge.
    EXPECT_EQ(c.getPixel(8, 11), 18);
    EXPECT_EQ(c.getPixel(15, 11), 18);
    EXPECT_EQ(c.getPixel(16, 11), 113);  // no stroke above
    // The rectangle ends at y 8 * (2 + 1) - 6 = 18 and x 8 * (2 + 1) - 8 = 16.
    c.fillBox(8, 18, 24, 18, 0);
    c.fillBox(8, 17, 24, 17, 113);
    c.fillBox(8, 19, 24, 19, 0);
    c.fillBox(8, 20, 24, 20, 113);
    shadeTextCells(c, 2, 2, 1, 1, 113);
    EXPECT_EQ(c.getPixel(8, 19), 0);
    EXPECT_EQ(c.getPixel(8, 20), 113);   // y 20 lies outside the rectangle
}

TEST(ShadeTextCells, ChangesNothingPastTheRightEdge) {
    Canvas c;
    c.fillBox(930, 0, 949, 30, 113);
    c.fillBox(930, 8, 949, 8, 0);
    c.fillBox(930, 10, 949, 10, 0);
    // Columns 117..120 reach x 928..951; the window ends at 949.
    shadeTextCells(c, 117, 2, 4, 1, 113);
    EXPECT_EQ(c.getPixel(949, 11), 18);
    EXPECT_EQ(c.getPixel(950, 9), -1);
    // A face pixel on the top row has no pixel above it (-1, not 0): it is never shaded.
    Canvas d;
    d.fillBox(0, 0, 20, 20, 113);
    d.fillBox(0, 1, 7, 1, 0);
    shadeTextCells(d, 1, 1, 1, 1, 113);
    EXPECT_EQ(d.getPixel(0, 0), 113);
    EXPECT_EQ(d.getPixel(0, 2), 18);
}

}  // namespace
}  // namespace melo
