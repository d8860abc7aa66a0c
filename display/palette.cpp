/*
 * Builds the 256-entry default table from 6-bit components (0 to 63) and writes it, or ramps
 * computed from a step number, into the canvas. The table consists of 16 fixed colours, 16 greys
 * and nine hue blocks, with black at the end. Both loaders write entries 80 to 239, so the later
 * call decides what those entries show, and the ramps have to follow the default colours.
 */
#include "display/palette.h"

#include "platform/canvas.h"
#include "platform/rounding.h"

namespace melo {
namespace {

using Entry = std::array<std::uint8_t, 3>;

// One block of 24 hues of the VGA palette, running blue - magenta - red - yellow - green -
// cyan - blue, between the component levels lo and hi with the steps a < b < c between them.
constexpr void fillHueBlock(std::array<Entry, 256>& p, int first, std::uint8_t lo, std::uint8_t a,
                            std::uint8_t b, std::uint8_t c, std::uint8_t hi) {
    // Each phase stops one step short of its end colour, which the next phase begins with, so no
    // hue repeats within a block. Example with first = 32 and k = 5: phase 1, step 1, down =
    // rise[3] = 47, so entry 37 becomes {63, 0, 47}.
    const std::uint8_t rise[5] = {lo, a, b, c, hi};
    for (int k = 0; k < 24; ++k) {
        const int phase = k / 4, step = k % 4;
        const std::uint8_t up = rise[step], down = rise[4 - step];
        Entry e{};
        switch (phase) {
            case 0: e = {up, lo, hi}; break;    // blue to magenta
            case 1: e = {hi, lo, down}; break;  // magenta to red
            case 2: e = {hi, up, lo}; break;    // red to yellow
            case 3: e = {down, hi, lo}; break;  // yellow to green
            case 4: e = {lo, hi, up}; break;    // green to cyan
            default: e = {lo, down, hi}; break; // cyan to blue
        }
        p[static_cast<std::size_t>(first + k)] = e;
    }
}

constexpr std::array<Entry, 256> makeVgaPalette() {
    std::array<Entry, 256> p{};
    constexpr Entry ega[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                               {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                               {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                               {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) p[static_cast<std::size_t>(i)] = ega[i];
    constexpr std::uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) p[static_cast<std::size_t>(16 + i)] = {greys[i], greys[i], greys[i]};
    // Each block fills 24 entries, so the starts must stay 24 apart: 32 + 9 · 24 = 248, and the
    // last block ends at 247.
    fillHueBlock(p, 32, 0, 16, 31, 47, 63);
    fillHueBlock(p, 56, 31, 39, 47, 55, 63);
    fillHueBlock(p, 80, 45, 49, 54, 58, 63);
    fillHueBlock(p, 104, 0, 7, 14, 21, 28);
    fillHueBlock(p, 128, 14, 17, 21, 24, 28);
    fillHueBlock(p, 152, 20, 22, 24, 26, 28);
    fillHueBlock(p, 176, 0, 4, 8, 12, 16);
    fillHueBlock(p, 200, 8, 10, 12, 14, 16);
    fillHueBlock(p, 224, 11, 12, 13, 15, 16);
    // 248..255 stay black.
    return p;
}

}  // namespace

const std::array<Entry, 256> kVgaPalette6 = makeVgaPalette();

void loadVgaPalette(Canvas& canvas) {
    for (int i = 0; i < 256; ++i) {
        const Entry& e = kVgaPalette6[static_cast<std::size_t>(i)];
        canvas.setPaletteEntry(i, e[0], e[1], e[2]);
    }
}

void loadColourRamps(Canvas& canvas) {
    for (long i = 1; i <= 40; ++i) {
        // All three values stay within the 6-bit limit of 63: at i = 40, level is 62, strong 54
        // and green 62.
        const int level = static_cast<int>(nearestRatio(155 * i, 100));      // 1.55 i
        const int strong = static_cast<int>(nearestRatio(i + 68, 2));        // 0.5 i + 34
        const int green = static_cast<int>(nearestRatio(11 * i + 180, 10));  // 1.1 i + 18
        canvas.setPaletteEntry(static_cast<int>(79 + i), level, level, level);
        canvas.setPaletteEntry(static_cast<int>(119 + i), strong, level, level);
        canvas.setPaletteEntry(static_cast<int>(159 + i), level, level, strong);
        canvas.setPaletteEntry(static_cast<int>(199 + i), level, green, level);
    }
}

}  // namespace melo
