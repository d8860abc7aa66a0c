// Build-time generator of the program's icon: the note view in small, drawn with the program's
// own canvas and palette. A bevelled frame in the panel greys, the white plot area, a staff of
// five lines and a short melody of pitch dots in the shades the note view gives loud and quiet
// notes (one red, folded up an octave, one blue, folded down).
//
//   icon_gen SIZE OUTPUT.png      (SIZE 16 .. 256 pixels square)
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "display/palette.h"
#include "platform/canvas.h"
#include "platform/png_writer.h"

namespace {

struct Dot {
    double x;      // share of the width
    double staff;  // position on the staff: 0 the top line, 4 the bottom line, halves the spaces
    int colour;
};

// A phrase that rises and falls back, as a sung line does.
const Dot kMelody[] = {{0.22, 4.0, 84},  {0.33, 3.0, 88},  {0.44, 2.5, 82},  {0.55, 1.5, 125},
                       {0.66, 1.0, 86},  {0.77, 2.0, 165}, {0.86, 3.5, 96}};

void drawIcon(melo::Canvas& c, int size) {
    const double u = size / 128.0;
    const auto at = [&](double v) { return std::round(v * u); };
    c.fillBox(0, 0, size - 1, size - 1, 30);
    // The bevel of the program's panels: darker outwards.
    const int bevel = std::max(1, static_cast<int>(at(7)));
    for (int i = 0; i < bevel; ++i) c.drawBox(i, i, size - 1 - i, size - 1 - i, 29 - (bevel - i) * 6 / bevel - 1);
    const double left = at(14), right = size - 1 - at(14), top = at(20), bottom = size - 1 - at(20);
    c.fillBox(left, top, right, bottom, 31);
    c.drawBox(left, top, right, bottom, 24);

    // Five staff lines, their spacing one eighth of the plot height.
    const double spacing = (bottom - top) / 8.0;
    const double firstLine = top + 2.0 * spacing;
    for (int k = 0; k < 5; ++k) {
        const double y = std::round(firstLine + k * spacing);
        c.drawLine(left + at(4), y, right - at(4), y, 8);
    }
    // The dots: boxes 3 x 5 in the note view's proportions with a black centre.
    const double halfWidth = std::max(1.0, at(4)), halfHeight = std::max(1.0, at(6));
    // A small icon shows every other dot, so that they stay apart.
    const int step = size < 64 ? 2 : 1;
    for (std::size_t k = 0; k < std::size(kMelody); k += step) {
        const Dot& d = kMelody[k];
        const double x = std::round(left + d.x * (right - left) - at(4));
        const double y = std::round(firstLine + d.staff * spacing);
        c.fillBox(x - halfWidth, y - halfHeight, x + halfWidth, y + halfHeight, d.colour);
        c.fillBox(x - std::floor(halfWidth / 3), y - std::floor(halfHeight / 3), x + std::floor(halfWidth / 3),
                  y + std::floor(halfHeight / 3), 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: icon_gen SIZE OUTPUT.png\n");
        return 2;
    }
    const int size = std::atoi(argv[1]);
    if (size < 16 || size > 256) {
        std::fprintf(stderr, "icon_gen: SIZE must lie between 16 and 256\n");
        return 2;
    }
    melo::Canvas canvas;
    melo::loadVgaPalette(canvas);
    melo::loadColourRamps(canvas);
    drawIcon(canvas, size);

    std::vector<std::uint8_t> all(static_cast<std::size_t>(melo::Canvas::kWidth) * melo::Canvas::kHeight * 3);
    canvas.toRgb(all.data());
    std::vector<std::uint8_t> icon;
    for (int y = 0; y < size; ++y)
        icon.insert(icon.end(), all.begin() + (static_cast<long>(y) * melo::Canvas::kWidth) * 3,
                    all.begin() + (static_cast<long>(y) * melo::Canvas::kWidth + size) * 3);
    if (!melo::writeRgbPng(argv[2], size, size, icon.data())) {
        std::fprintf(stderr, "icon_gen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
