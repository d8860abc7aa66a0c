/*
 * Checks the canvas palette after the VGA defaults and the colour ramps are loaded, and the
 * rounding behind the ramps. The ramps are loaded second because they replace part of the VGA
 * entries. Levels run from 0 to 63 and are widened to 8 bits by v * 255 / 63, rounded down, so 42
 * gives 170.
 */
#include "display/palette.h"

#include <gtest/gtest.h>

#include "platform/canvas.h"
#include "platform/rounding.h"

namespace melo {
namespace {

TEST(Palette, VgaDefaultsAndRampsGiveTheDocumentedColours) {
    Canvas c;
    loadVgaPalette(c);
    loadColourRamps(c);
    struct Case { int index; Rgb rgb; };
    const Case cases[] = {
        {0, {0, 0, 0}},        {1, {0, 0, 170}},      {2, {0, 170, 0}},
        {3, {0, 170, 170}},    {4, {170, 0, 0}},      {7, {170, 170, 170}},
        {8, {85, 85, 85}},     {9, {85, 85, 255}},    {10, {85, 255, 85}},
        {14, {255, 255, 85}},  {15, {255, 255, 255}}, {18, {32, 32, 32}},
        {19, {44, 44, 44}},    {20, {56, 56, 56}},    {21, {68, 68, 68}},
        {23, {97, 97, 97}},    {24, {113, 113, 113}}, {25, {129, 129, 129}},
        {26, {145, 145, 145}}, {27, {161, 161, 161}}, {28, {182, 182, 182}},
        {29, {202, 202, 202}}, {30, {226, 226, 226}}, {31, {255, 255, 255}},
        {57, {157, 125, 255}}, {79, {125, 157, 255}},
        // The ramps.
        {91, {76, 76, 76}},    {113, {214, 214, 214}}, {115, {226, 226, 226}},
        {120, {137, 8, 8}},    {148, {194, 182, 182}}, {160, {8, 8, 137}},
        {190, {194, 194, 202}}, {200, {8, 76, 8}},
        // The top of the VGA palette: the last low-intensity hues, then black.
        {240, {44, 64, 44}},   {247, {44, 48, 64}},   {248, {0, 0, 0}}, {255, {0, 0, 0}},
    };
    for (const Case& k : cases) EXPECT_EQ(c.paletteEntry(k.index), k.rgb) << "entry " << k.index;
}

TEST(Palette, RampsRoundExactHalvesToEven) {
    // 1.55 * 10 = 15.5 -> 16 and 1.55 * 30 = 46.5 -> 46; 0.5 * 1 + 34 = 34.5 -> 34.
    EXPECT_EQ(nearestRatio(155 * 10, 100), 16);
    // This half tells the rule apart from rounding up, which would give 47; 15.5 gives 16 either
    // way.
    EXPECT_EQ(nearestRatio(155 * 30, 100), 46);
    EXPECT_EQ(nearestRatio(1 + 68, 2), 34);
    EXPECT_EQ(nearestRatio(3 + 68, 2), 36);
    Canvas c;
    loadColourRamps(c);
    // 16 * 255 / 63 is 64 in whole numbers; a ramp that cut 15.5 down to 15 would give 60.
    EXPECT_EQ(c.paletteEntry(89).r, 16 * 255 / 63);   // grey entry for i = 10
    // Gives 137, the red of entry 120 in the table above; rounding 34.5 up to 35 would give 141.
    EXPECT_EQ(c.paletteEntry(120).r, 34 * 255 / 63);  // red entry for i = 1
}

}  // namespace
}  // namespace melo
