/*
 * Draws the controls panel, or just its volume knobs, and reads pixels back to pin outlines,
 * glyphs and labels to exact positions and colours. Each test builds a fresh Screen, changes the
 * settings or the draft in its app state, calls the draw function and then samples the canvas. The
 * state has to be set before the call, because the picture is made from what it holds at that
 * moment. The texture test also seeds the platform behind the Screen, where the knobs get their
 * random numbers.
 */
#include "display/controls_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "state/app_state.h"
#include "platform/headless/headless_platform.h"
#include "tests/display/panel_test_support.h"

namespace melo {
namespace {

using namespace paneltest;

// Black cell text on the button face, shaded: glyph pixels 0, the others 113 or 18, and
// some of them 18.
::testing::AssertionResult showsShadedText(const Canvas& c, int row, int column,
                                           std::string_view text) {
    if (auto shown = showsCellText(c, row, column, text, 0, true); !shown) return shown;
    // Rows and columns count from 1 in cells of 8 by 8 pixels: row 3, column 108 starts at (856,
    // 16), and the four letters of INFO end at (887, 23).
    const int x1 = 8 * (column - 1), y1 = 8 * (row - 1);
    // The cell check accepts 113 as well as 18 around the glyphs, so a label without shading would
    // pass it; at least one 18 is needed to tell the two apart.
    if (countColour(c, x1, y1, x1 + 8 * static_cast<int>(text.size()) - 1, y1 + 7, 18) == 0)
        return ::testing::AssertionFailure() << "\"" << text << "\" is not shaded";
    return ::testing::AssertionSuccess();
}

TEST(ControlsPanel, InfoExitAndTheButtonsItHolds) {
    Screen s;
    drawControlsPanel(s.app);
    // INFO: a black outline in two grey frames around a flat face with a shaded label.
    EXPECT_TRUE(boxIs(s.c, 847, 6, 897, 32, 0));
    // Each outline lies one pixel outside the one before, which fixes the thickness of the frame:
    // x 846 and 845 are grey, and 844 must already be panel again.
    EXPECT_TRUE(boxIs(s.c, 846, 5, 898, 33, 26));
    EXPECT_TRUE(boxIs(s.c, 845, 4, 899, 34, 26));
    EXPECT_TRUE(boxIs(s.c, 844, 3, 900, 35, kPanel));
    EXPECT_TRUE(boxIs(s.c, 848, 7, 896, 31, kFace));
    EXPECT_TRUE(showsShadedText(s.c, 3, 108, "INFO"));
    // EXIT: the same frames and a cross two pixels thick.
    EXPECT_TRUE(boxIs(s.c, 904, 6, 934, 32, 0));
    EXPECT_TRUE(boxIs(s.c, 903, 5, 935, 33, 26));
    EXPECT_TRUE(boxIs(s.c, 902, 4, 936, 34, 26));
    EXPECT_TRUE(boxIs(s.c, 901, 3, 937, 35, kPanel));
    EXPECT_TRUE(boxIs(s.c, 905, 7, 933, 31, kFace));
    // The two strokes cross at row 19, and each is a diagonal plus its copy one pixel to the left:
    // five rows above the centre, at row 14, the pixels are 914 and 913.
    for (auto [x, y] : {std::pair{911, 11}, {927, 27}, {911, 27}, {927, 11}, {910, 11},
                        {926, 27}, {910, 27}, {926, 11}, {918, 19}, {919, 19}, {913, 14}, {914, 14}})
        EXPECT_EQ(s.c.getPixel(x, y), 0) << x << "," << y;
    for (auto [x, y] : {std::pair{917, 19}, {920, 19}, {909, 11}, {928, 11}, {912, 14}, {915, 14}})
        EXPECT_EQ(s.c.getPixel(x, y), kFace) << x << "," << y;
    // KORREKTUR, SPEICHERN and SAVE come with it.
    EXPECT_TRUE(boxIs(s.c, 847, 273, 934, 293, 0));
    EXPECT_TRUE(boxIs(s.c, 847, 81, 934, 101, 0));
    EXPECT_TRUE(boxIs(s.c, 847, 113, 934, 133, 0));
    EXPECT_TRUE(boxIs(s.c, 850, 427, 885, 472, 0));  // and the knobs
}

TEST(ControlsKnobs, BodyDiscArcsAndCentre) {
    Screen s;
    // At 0.5 the pointer stands straight up at (cx, cy - 9), clear of the disc pixels sampled
    // below, which all lie at cy or lower.
    s.app.settings.soloVolume = 0.5f;
    s.app.settings.accompVolume = 0.5f;
    drawVolumeKnobs(s.app);
    for (int x0 : {848, 896}) {
        SCOPED_TRACE(x0);
        const int cx = x0 + 19, cy = 456;
        EXPECT_TRUE(boxIs(s.c, x0 + 2, 427, x0 + 37, 472, 0));
        EXPECT_TRUE(boxIs(s.c, x0 + 3, 428, x0 + 36, 471, 27));
        EXPECT_TRUE(boxIs(s.c, x0 + 5, 430, x0 + 34, 440, kFace));
        EXPECT_TRUE(boxIs(s.c, x0 + 1, 426, x0 + 38, 473, kPanel));
        EXPECT_EQ(s.c.getPixel(cx, cy), 15);
        // The rim at radius 13 is black around a disc of 24.
        EXPECT_EQ(s.c.getPixel(cx + 13, cy), 0);
        EXPECT_EQ(s.c.getPixel(cx - 13, cy), 0);
        EXPECT_EQ(s.c.getPixel(cx, cy + 13), 0);
        EXPECT_EQ(s.c.getPixel(cx + 12, cy), 24);
        // The arcs of radius 7 leave a gap at angle 0; those of radius 4 always cover -45
        // degrees and those of radius 7 always 180 degrees.
        EXPECT_EQ(s.c.getPixel(cx + 7, cy), 24);
        EXPECT_EQ(s.c.getPixel(cx + 3, cy + 3), 27);
        EXPECT_EQ(s.c.getPixel(cx - 7, cy), 27);
    }
}

TEST(ControlsKnobs, PointerAngleFollowsTheVolume) {
    // The pointer sits 9 pixels from the centre at a = (-v pi + pi/2) * 1.55 from straight up:
    // 0 lower left, 0.5 up, 1 lower right (9 sin 2.4347 = 5.85, 9 cos 2.4347 = -6.84).
    struct Case { float v; int dx, dy; };
    // The offsets are -9 sin a and -9 cos a, rounded, with y growing downwards: v = 0 gives a =
    // 2.4347 and (-5.85, 6.84), hence (-6, 7).
    const Case cases[] = {{0.0f, -6, 7}, {0.5f, 0, -9}, {1.0f, 6, 7}};
    for (const Case& k : cases) {
        // The other knob stays at 0.5, so a knob that followed the wrong setting would point
        // straight up and fail for v 0 and 1.
        for (int knob = 0; knob < 2; ++knob) {
            SCOPED_TRACE(::testing::Message() << "v " << k.v << ", knob " << knob);
            Screen s;
            (knob == 0 ? s.app.settings.soloVolume : s.app.settings.accompVolume) = k.v;
            (knob == 0 ? s.app.settings.accompVolume : s.app.settings.soloVolume) = 0.5f;
            drawVolumeKnobs(s.app);
            const int px = (knob == 0 ? 867 : 915) + k.dx, py = 456 + k.dy;
            EXPECT_EQ(s.c.getPixel(px, py), 23);
            EXPECT_EQ(s.c.getPixel(px, py - 3), 23);
            EXPECT_EQ(s.c.getPixel(px + 3, py), 23);
            EXPECT_EQ(s.c.getPixel(px, py - 4), 18);
            EXPECT_EQ(s.c.getPixel(px - 5, py), 18);
            EXPECT_EQ(s.c.getPixel(px, py + 5), 18);
            // Only the end of the ring is asserted, because what lies here varies with v: for 0.5
            // the pixel is (cx, cy - 15), outside the rim, and for 0 it is (cx - 6, cy + 1),
            // inside the disc.
            EXPECT_NE(s.c.getPixel(px, py - 6), 18);
            // None of the other pointer positions is taken.
            for (const Case& other : cases) {
                if (other.v == k.v) continue;
                const int ox = (knob == 0 ? 867 : 915) + other.dx, oy = 456 + other.dy;
                EXPECT_NE(s.c.getPixel(ox, oy), 23) << "v " << other.v;
            }
        }
    }
}

TEST(ControlsKnobs, LabelIsTheVolumeInPercentRoundedDown) {
    struct Case { float v; const char* text; };
    // The values fit 99 * v with the fraction cut off: 0.5 gives 49.5 and shows 49, 0.11 gives
    // 10.89 and shows 10. A single digit gets a leading blank, so the label keeps three cells.
    const Case cases[] = {{1.0f, "99%"}, {0.5f, "49%"}, {0.0f, " 0%"}, {0.05f, " 4%"},
                          {0.1f, " 9%"}, {0.11f, "10%"}};
    for (const Case& k : cases) {
        Screen s;
        s.app.settings.soloVolume = k.v;
        s.app.settings.accompVolume = k.v;
        drawVolumeKnobs(s.app);
        EXPECT_TRUE(showsShadedText(s.c, 55, 108, k.text));
        EXPECT_TRUE(showsShadedText(s.c, 55, 114, k.text));
    }
}

TEST(ControlsKnobs, TextureChangesOnEveryRedrawAndComesFromThePlatformRandomNumbers) {
    Screen s;
    const auto knobs = [&] { return s.c.copyRegion(850, 427, 933, 472).pixels; };
    drawVolumeKnobs(s.app);
    const std::vector<std::int16_t> first = knobs();
    drawVolumeKnobs(s.app);
    EXPECT_NE(knobs(), first);
    // Seeding right before each of the two draws makes both take the same random sequence. The
    // equality would break if the texture used another source of randomness or depended on what
    // the canvas held before.
    s.platform.seedRandom(3);
    drawVolumeKnobs(s.app);
    const std::vector<std::int16_t> seeded = knobs();
    s.platform.seedRandom(3);
    drawVolumeKnobs(s.app);
    EXPECT_EQ(knobs(), seeded);
}

TEST(ControlsPlay, TrianglesAndTheCrossOnTheDraftButtonUntilADraftExists) {
    Screen s;
    s.app.editDraft.exists = 0;
    drawControlsPanel(s.app);
    for (int x0 : {852, 899}) {
        EXPECT_TRUE(boxIs(s.c, x0 - 1, 377, x0 + 32, 410, 0)) << x0;
        EXPECT_TRUE(boxIs(s.c, x0 - 2, 376, x0 + 33, 411, kPanel)) << x0;
    }
    // The left button: a green triangle from x0 + 11 (half height 11) to its tip at x0 + 22.
    for (int i = 0; i <= 11; ++i) {
        // The triangle loses one row on each side per column: x 863 spans rows 382 to 404, and x
        // 874 is the single pixel at 393.
        const int x = 863 + i, h = 11 - i;
        EXPECT_EQ(s.c.getPixel(x, 393 - h), 10) << x;
        EXPECT_EQ(s.c.getPixel(x, 393 + h), 10) << x;
        EXPECT_EQ(s.c.getPixel(x, 392 - h), 27) << x;
        EXPECT_EQ(s.c.getPixel(x, 394 + h), 27) << x;
    }
    EXPECT_EQ(s.c.getPixel(875, 393), 27);
    EXPECT_EQ(countColour(s.c, 852, 378, 883, 409, 7), 0);
    // The right one is crossed out: light diagonals with grey ones beside them.
    for (auto [x, y] : {std::pair{899, 378}, {929, 408}, {914, 393}, {899, 408}, {929, 378}})
        EXPECT_EQ(s.c.getPixel(x, y), 7) << x << "," << y;
    for (auto [x, y] : {std::pair{900, 378}, {929, 407}, {899, 379}, {928, 408}, {899, 407},
                        {928, 378}, {900, 408}, {929, 379}, {915, 393}, {913, 393}})
        EXPECT_EQ(s.c.getPixel(x, y), 24) << x << "," << y;
    // Once a draft exists the next redraw shows the plain triangle.
    s.app.editDraft.exists = 1;
    // This draws over the crossed-out button on the same canvas, so a cross pixel that was not
    // painted over would raise the counts below.
    drawControlsPanel(s.app);
    EXPECT_EQ(countColour(s.c, 899, 378, 930, 409, 7), 0);
    EXPECT_EQ(countColour(s.c, 899, 378, 930, 409, 24), 0);
    EXPECT_EQ(s.c.getPixel(899, 378), 27);
    EXPECT_EQ(s.c.getPixel(910, 382), 10);
    EXPECT_EQ(s.c.getPixel(910, 404), 10);
    EXPECT_EQ(s.c.getPixel(921, 393), 10);
    EXPECT_EQ(s.c.getPixel(922, 393), 27);
}

TEST(ControlsNavigation, ArrowGlyphsOfVerticalLines) {
    struct Case {
        const char* name;
        int x0, y0;
        int xFrom, xTo, hFrom;  // the triangle: x from xFrom to xTo, h from hFrom down to 0
        std::vector<int> barXs;
        int barTop, barBottom;
    };
    const Case cases[] = {
        {"page back", 850, 562, 872, 861, 11, {857, 858}, 566, 588},
        {"page forward", 902, 562, 909, 920, 11, {923, 924}, 566, 588},
        {"step back", 850, 602, 870, 863, 7, {860}, 610, 624},
        {"step forward", 902, 602, 912, 919, 7, {922}, 610, 624},
    };
    Screen s;
    drawControlsPanel(s.app);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_TRUE(boxIs(s.c, k.x0 - 1, k.y0 - 1, k.x0 + 31, k.y0 + 31, 0));
        EXPECT_EQ(s.c.getPixel(k.x0, k.y0), 27);
        EXPECT_EQ(s.c.getPixel(k.x0 + 30, k.y0 + 30), 27);
        // Triangles are walked from base to tip, leftwards for the back buttons, where xTo is the
        // smaller: page back has yc 577 and goes from x 872, rows 566 to 588, to the one pixel at
        // x 861.
        const int yc = k.y0 + 15, step = k.xTo > k.xFrom ? 1 : -1;
        for (int i = 0; i <= k.hFrom; ++i) {
            const int x = k.xFrom + step * i, h = k.hFrom - i;
            EXPECT_EQ(s.c.getPixel(x, yc - h), 19) << x;
            EXPECT_EQ(s.c.getPixel(x, yc + h), 19) << x;
            EXPECT_EQ(s.c.getPixel(x, yc - h - 1), 27) << x;
            EXPECT_EQ(s.c.getPixel(x, yc + h + 1), 27) << x;
        }
        EXPECT_EQ(s.c.getPixel(k.xFrom - step, yc), 27);  // nothing behind the base
        for (int x : k.barXs) {
            EXPECT_EQ(s.c.getPixel(x, k.barTop), 19) << x;
            EXPECT_EQ(s.c.getPixel(x, k.barBottom), 19) << x;
            EXPECT_EQ(s.c.getPixel(x, k.barTop - 1), 27) << x;
            EXPECT_EQ(s.c.getPixel(x, k.barBottom + 1), 27) << x;
        }
        // Columns of height 2h + 1 for h from 0 to hFrom add up to (hFrom + 1) squared. For the
        // page buttons that is 144 plus two bars of 23 rows, 190 in all; for the step buttons 64
        // plus 15, so 79. The loops above test only edges, while the exact total also covers the
        // filling and stray pixels.
        EXPECT_EQ(countColour(s.c, k.x0, k.y0, k.x0 + 30, k.y0 + 30, 19),
                  (k.hFrom + 1) * (k.hFrom + 1) +
                      static_cast<int>(k.barXs.size()) * (k.barBottom - k.barTop + 1));
    }
}

}  // namespace
}  // namespace melo
