#include "platform/canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace melo {
namespace {

constexpr double kPi = 3.14159265358979;

// Every pixel of colour `colour` on a row, as x positions.
std::vector<int> pixelsOnRow(const Canvas& c, int y, int colour) {
    std::vector<int> xs;
    for (int x = 0; x < Canvas::kWidth; ++x)
        if (c.getPixel(x, y) == colour) xs.push_back(x);
    return xs;
}

int countColour(const Canvas& c, int colour) {
    int n = 0;
    for (int y = 0; y < Canvas::kHeight; ++y)
        for (int x = 0; x < Canvas::kWidth; ++x) n += c.getPixel(x, y) == colour;
    return n;
}

TEST(Canvas, CoordinatesRoundHalvesAwayFromZero) {
    struct Case { double in; long out; };
    for (const Case& k : {Case{2.5, 3}, Case{3.5, 4}, Case{2.49, 2}, Case{-0.5, -1},
                          Case{-1.5, -2}, Case{0.4, 0}})
        EXPECT_EQ(roundCoordinate(k.in), k.out) << k.in;
    Canvas c;
    c.setPixel(10.5, 20.5, 7);
    EXPECT_EQ(c.getPixel(11, 21), 7);
    EXPECT_EQ(c.getPixel(10, 20), 0);
}

TEST(Canvas, GetPixelOutsideTheWindowIsMinusOne) {
    Canvas c;
    for (auto [x, y] : {std::pair{-1, 0}, {0, -1}, {950, 0}, {0, 704}, {949, 703}}) {
        const int expected = (x == 949 && y == 703) ? 0 : -1;
        EXPECT_EQ(c.getPixel(x, y), expected) << x << "," << y;
    }
    EXPECT_EQ(c.getPixel(std::nan(""), 5), -1);
}

TEST(Canvas, DottedPatternDrawsEveryFourthPixelFromTheFirstEndPoint) {
    Canvas c;
    c.drawLine(100, 50, 139, 50, 57, 4369);
    std::vector<int> expected;
    for (int x = 103; x <= 139; x += 4) expected.push_back(x);  // 4th, 8th, 12th ... pixel
    EXPECT_EQ(pixelsOnRow(c, 50, 57), expected);
    // Drawn from the other end the pattern counts from there.
    Canvas d;
    d.drawLine(139, 60, 100, 60, 57, 4369);
    expected.clear();
    for (int x = 136; x >= 100; x -= 4) expected.insert(expected.begin(), x);
    EXPECT_EQ(pixelsOnRow(d, 60, 57), expected);
}

TEST(Canvas, PatternIsReadFromTheHighestBitAndRepeatsEvery16Pixels) {
    Canvas c;
    c.drawLine(0, 10, 47, 10, 4, 0xC000);  // two pixels on, fourteen off
    EXPECT_EQ(pixelsOnRow(c, 10, 4), (std::vector<int>{0, 1, 16, 17, 32, 33}));
}

TEST(Canvas, LinesIncludeBothEndPointsInEveryDirection) {
    Canvas c;
    c.drawLine(10, 10, 20, 15, 2);
    c.drawLine(30, 40, 30, 30, 3);
    c.drawLine(60, 60, 50, 70, 4);
    EXPECT_EQ(c.getPixel(10, 10), 2);
    EXPECT_EQ(c.getPixel(20, 15), 2);
    EXPECT_EQ(countColour(c, 2), 11);
    EXPECT_EQ(countColour(c, 3), 11);
    EXPECT_EQ(c.getPixel(60, 60), 4);
    EXPECT_EQ(c.getPixel(50, 70), 4);
    EXPECT_EQ(c.getPixel(55, 65), 4);
}

TEST(Canvas, ClippingAtEveryEdge) {
    Canvas c;
    // Lines that run out of the window on each side draw only their inside part.
    c.drawLine(-100, 5, 10, 5, 1);
    c.drawLine(940, 6, 2000, 6, 1);
    c.drawLine(5, -50, 5, 3, 2);
    c.drawLine(6, 700, 6, 5000, 2);
    EXPECT_EQ(pixelsOnRow(c, 5, 1).size(), 11u);
    EXPECT_EQ(pixelsOnRow(c, 6, 1).size(), 10u);
    EXPECT_EQ(c.getPixel(5, 0), 2);
    EXPECT_EQ(c.getPixel(6, 703), 2);
    // The pattern keeps counting from the first end point even when it lies outside.
    Canvas d;
    d.drawLine(-3, 20, 30, 20, 9, 4369);
    EXPECT_EQ(pixelsOnRow(d, 20, 9).front(), 0);  // -3 is pixel 1, so 0 is the 4th
    // A line from far away costs nothing and stays exact.
    Canvas e;
    e.drawLine(-1e12, 100, 1e12, 100, 5);
    EXPECT_EQ(pixelsOnRow(e, 100, 5).size(), static_cast<std::size_t>(Canvas::kWidth));
    // Boxes reaching past every edge fill only the window.
    Canvas f;
    f.fillBox(-20, -20, 2000, 2000, 6);
    EXPECT_EQ(countColour(f, 6), Canvas::kWidth * Canvas::kHeight);
    Canvas g;
    g.drawBox(-10, -10, 959, 713, 7);  // entirely outside the window: nothing
    EXPECT_EQ(countColour(g, 7), 0);
    g.setPixel(-1, 3, 7);
    g.setPixel(950, 3, 7);
    EXPECT_EQ(countColour(g, 7), 0);
}

TEST(Canvas, BoxesTakeCornersInAnyOrder) {
    Canvas a, b;
    a.fillBox(10, 20, 30, 40, 5);
    b.fillBox(30, 40, 10, 20, 5);
    EXPECT_EQ(countColour(a, 5), 21 * 21);
    EXPECT_EQ(countColour(b, 5), 21 * 21);
    Canvas outline;
    outline.drawBox(30, 20, 10, 40, 3);
    EXPECT_EQ(countColour(outline, 3), 2 * 21 + 2 * 19);
    EXPECT_EQ(outline.getPixel(20, 30), 0);
    EXPECT_EQ(outline.getPixel(10, 40), 3);
}

TEST(Canvas, ArcRunsCounterClockwiseFromItsStartToItsEndPixel) {
    Canvas c;
    c.drawCircle(200, 200, 20, 4, 0.0, 3.1415927 / 2);
    EXPECT_EQ(c.getPixel(220, 200), 4);  // start: to the right
    EXPECT_EQ(c.getPixel(200, 180), 4);  // end: straight up
    EXPECT_EQ(c.getPixel(214, 186), 4);  // upper right quadrant
    // Nothing in the other three quadrants.
    for (int y = 150; y <= 250; ++y)
        for (int x = 150; x <= 250; ++x)
            if (c.getPixel(x, y) == 4) {
                EXPECT_GE(x, 200) << x << "," << y;
                EXPECT_LE(y, 200) << x << "," << y;
            }
    // An arc from pi to 3/2 pi is the lower left quarter.
    Canvas d;
    d.drawCircle(200, 200, 20, 4, kPi, 1.5 * kPi);
    EXPECT_EQ(d.getPixel(180, 200), 4);
    EXPECT_EQ(d.getPixel(200, 220), 4);
    EXPECT_EQ(d.getPixel(220, 200), 0);
}

TEST(Canvas, CircleAndDisc) {
    Canvas c;
    c.drawCircle(300, 300, 10, 1);
    for (auto [x, y] : {std::pair{310, 300}, {290, 300}, {300, 310}, {300, 290}})
        EXPECT_EQ(c.getPixel(x, y), 1);
    EXPECT_EQ(c.getPixel(300, 300), 0);
    // Every outline pixel lies close to the radius.
    for (int y = 280; y <= 320; ++y) {
        for (int x = 280; x <= 320; ++x) {
            if (c.getPixel(x, y) == 1) {
                EXPECT_NEAR(std::hypot(x - 300, y - 300), 10.0, 0.75);
            }
        }
    }
    Canvas d;
    d.drawCircle(300, 300, 10, 3, 0.0, 2 * kPi, true);
    EXPECT_EQ(d.getPixel(300, 300), 3);
    EXPECT_EQ(d.getPixel(307, 307), 3);
    EXPECT_EQ(d.getPixel(311, 300), 0);
    EXPECT_NEAR(countColour(d, 3), kPi * 10.5 * 10.5, 25);
}

TEST(Canvas, TransparentTextDrawsOnlyGlyphPixels) {
    Canvas c;
    c.fillBox(0, 0, 100, 20, 31);
    c.drawText(10, 5, "I", 0);
    int ink = 0, background = 0;
    for (int y = 5; y < 13; ++y)
        for (int x = 10; x < 18; ++x) (c.getPixel(x, y) == 0 ? ink : background) += 1;
    EXPECT_GT(ink, 4);
    EXPECT_GT(background, 30);  // the cell around the stroke keeps its colour
    EXPECT_EQ(c.getPixel(9, 5), 31);
}

TEST(Canvas, OpaqueCellTextHidesWhatWasUnderItsCells) {
    Canvas c;
    c.drawLine(0, 83, 949, 83, 1);  // a staff line through text row 11 (y 80..87)
    c.setTextColours(24, 31);
    c.locate(11, 3);
    c.printAt("H1");
    for (int x = 16; x < 32; ++x) EXPECT_NE(c.getPixel(x, 83), 1) << x;
    EXPECT_EQ(c.getPixel(15, 83), 1);
    EXPECT_EQ(c.getPixel(32, 83), 1);
    // Glyph and background colours fill the whole cells.
    for (int y = 80; y < 88; ++y)
        for (int x = 16; x < 32; ++x) {
            const int p = c.getPixel(x, y);
            EXPECT_TRUE(p == 24 || p == 31) << x << "," << y;
        }
}

TEST(Canvas, CellCursorAdvancesAndNewlineStartsTheNextRow) {
    Canvas c;
    c.setTextColours(0, 14);
    c.locate(5, 10);
    c.printAt("abc");
    EXPECT_EQ(c.cursorRow(), 5);
    EXPECT_EQ(c.cursorColumn(), 13);
    c.printAt("d", true);
    EXPECT_EQ(c.cursorRow(), 6);
    EXPECT_EQ(c.cursorColumn(), 1);
    c.printAt("e");
    EXPECT_EQ(c.getPixel(0, 40), 14);  // row 6 column 1 starts at (0, 40)
    // The last column is 118, at x 936..943; the row below 88 is not drawn.
    c.locate(88, 118);
    c.printAt(" ");
    EXPECT_EQ(c.getPixel(936, 696), 14);
    EXPECT_EQ(c.getPixel(944, 696), 0);
    c.printAt("xyz");  // continues on row 89: outside, nothing drawn
    EXPECT_EQ(c.getPixel(0, 703), 0);
}

TEST(Canvas, ClearScreenUsesTheTextBackground) {
    Canvas c;
    c.setTextColours(0, 31);
    c.clearScreen();
    EXPECT_EQ(countColour(c, 31), Canvas::kWidth * Canvas::kHeight);
}

TEST(Canvas, CopyAndPasteARegion) {
    Canvas c;
    c.fillBox(10, 10, 19, 14, 3);
    c.setPixel(10, 10, 5);
    const PixelImage image = c.copyRegion(19, 14, 10, 10);
    EXPECT_EQ(image.width, 10);
    EXPECT_EQ(image.height, 5);
    c.pasteRegion(100, 200, image);
    EXPECT_EQ(c.getPixel(100, 200), 5);
    EXPECT_EQ(c.getPixel(109, 204), 3);
    EXPECT_EQ(c.getPixel(110, 204), 0);
    // A region copied across the edge keeps its offsets; the outside part is not pasted.
    Canvas d;
    d.fillBox(0, 0, 4, 4, 6);
    const PixelImage edge = d.copyRegion(-5, 0, 4, 4);
    d.pasteRegion(100, 100, edge);
    EXPECT_EQ(d.getPixel(104, 100), 0);
    EXPECT_EQ(d.getPixel(105, 100), 6);
    EXPECT_EQ(d.getPixel(109, 104), 6);
}

TEST(Canvas, PaletteEntriesAreSixBitScaledAndRoundedDown) {
    Canvas c;
    c.setPaletteEntry(40, 21, 42, 63);
    EXPECT_EQ(c.paletteEntry(40), (Rgb{85, 170, 255}));
    c.setPaletteEntry(41, 1, 62, 70);  // 4.04 -> 4, 250.95 -> 250, limited to 63
    EXPECT_EQ(c.paletteEntry(41), (Rgb{4, 250, 255}));
    std::vector<std::uint8_t> rgb(Canvas::kWidth * Canvas::kHeight * 3);
    c.setTextColours(0, 40);
    c.clearScreen();
    c.toRgb(rgb.data());
    EXPECT_EQ(rgb[0], 85);
    EXPECT_EQ(rgb[1], 170);
    EXPECT_EQ(rgb[2], 255);
}

TEST(Canvas, UnlockCallsThePresentHookAndVersionCountsChanges) {
    Canvas c;
    int presents = 0;
    c.setPresentHook([&] { ++presents; });
    c.lockScreen();
    EXPECT_TRUE(c.locked());
    const auto before = c.version();
    c.setPixel(1, 1, 2);
    EXPECT_GT(c.version(), before);
    EXPECT_EQ(presents, 0);
    c.unlockScreen();
    EXPECT_FALSE(c.locked());
    EXPECT_EQ(presents, 1);
}

}  // namespace
}  // namespace melo
