/*
 * Draws lines, boxes, circles, text and image blocks into a buffer of 8-bit palette indexes,
 * stored row by row from the top. Coordinates arrive as doubles, go through roundCoordinate and
 * end in plot or fillClipped, so shapes may reach beyond the window. Colours stay indexes until
 * toRgb or toXrgb looks them up, which is why a palette change recolours what is already drawn.
 * The calls that change pixels or palette also call touch(), even if clipping leaves nothing to
 * draw. printAt alone uses the text cursor, which locate sets.
 */
#include "platform/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/font.h"

namespace melo {
namespace {

constexpr double kTwoPi = 6.283185307179586;
// Small enough that sums such as centre plus radius still fit a 32-bit long, and that the products
// in drawLine fit 64 bits.
constexpr long kCoordinateLimit = 1L << 30;

// n / d rounded to the nearest integer, halves away from zero (d > 0).
long long divRound(long long n, long long d) {
    // Integer division cuts towards zero, so negative values are mirrored first: 5 / 2 gives 12 /
    // 4 = 3 and -5 / 2 gives -3, where the first formula alone would give -2.
    return n >= 0 ? (2 * n + d) / (2 * d) : -((-2 * n + d) / (2 * d));
}

}  // namespace

long roundCoordinate(double v) {
    // NaN fails both comparisons below and would reach lround, whose result is then unspecified;
    // this value lies outside the window instead.
    if (std::isnan(v)) return -kCoordinateLimit;
    if (v > static_cast<double>(kCoordinateLimit)) return kCoordinateLimit;
    if (v < -static_cast<double>(kCoordinateLimit)) return -kCoordinateLimit;
    return std::lround(v);
}

Canvas::Canvas() : pixels_(static_cast<std::size_t>(kWidth) * kHeight, 0) {}

// Walks n steps along the longer axis, both end points included. The pattern's highest bit belongs
// to the first pixel and the 16 bits repeat along the line.
void Canvas::drawLine(double x1d, double y1d, double x2d, double y2d, int colour,
                      std::uint16_t pattern) {
    const long long x1 = roundCoordinate(x1d), y1 = roundCoordinate(y1d);
    const long long x2 = roundCoordinate(x2d), y2 = roundCoordinate(y2d);
    const long long dx = x2 - x1, dy = y2 - y1;
    const long long n = std::max(std::llabs(dx), std::llabs(dy));
    touch();
    if (n == 0) {
        if (pattern & 0x8000) plot(static_cast<long>(x1), static_cast<long>(y1), colour);
        return;
    }
    // Only the steps whose pixel can lie inside the window are walked, so a line with far-away
    // end points costs no more than one across the window. The bounds are widened by a pixel
    // to allow for rounding; each pixel is still clipped exactly.
    double kLow = 0.0, kHigh = static_cast<double>(n);
    // Solves start + k * delta / n = limit for both limits and intersects the result with the
    // range so far. With x1 = -100 and dx = n = 400, the low limit -1 gives k = 99, so the walk
    // starts at step 98. A negative delta yields the bounds in reverse, hence the swap.
    const auto narrow = [&](long long start, long long delta, double lowLimit, double highLimit) {
        if (delta == 0) {
            if (start < lowLimit + 1 || start > highLimit - 1) kHigh = -1.0;  // never inside
            return;
        }
        double a = (lowLimit - static_cast<double>(start)) * static_cast<double>(n) /
                   static_cast<double>(delta);
        double b = (highLimit - static_cast<double>(start)) * static_cast<double>(n) /
                   static_cast<double>(delta);
        if (a > b) std::swap(a, b);
        kLow = std::max(kLow, a);
        kHigh = std::min(kHigh, b);
    };
    narrow(x1, dx, -1.0, static_cast<double>(kWidth));
    narrow(y1, dy, -1.0, static_cast<double>(kHeight));
    if (kHigh < kLow) return;
    const long long first = std::max(0LL, static_cast<long long>(std::floor(kLow)) - 1);
    const long long last = std::min(n, static_cast<long long>(std::ceil(kHigh)) + 1);
    for (long long k = first; k <= last; ++k) {
        // k counts from the line's true start, not from the first visible step, so clipping does
        // not shift the dashes. With 0xF0F0, steps 0 to 3 are drawn, 4 to 7 skipped, and step 16
        // uses the top bit again.
        if (!((pattern >> (15 - k % 16)) & 1)) continue;
        plot(static_cast<long>(x1 + divRound(k * dx, n)), static_cast<long>(y1 + divRound(k * dy, n)),
             colour);
    }
}

void Canvas::drawBox(double x1d, double y1d, double x2d, double y2d, int colour) {
    long x1 = roundCoordinate(x1d), y1 = roundCoordinate(y1d);
    long x2 = roundCoordinate(x2d), y2 = roundCoordinate(y2d);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    fillClipped(x1, y1, x2, y1, colour);
    fillClipped(x1, y2, x2, y2, colour);
    fillClipped(x1, y1, x1, y2, colour);
    fillClipped(x2, y1, x2, y2, colour);
}

void Canvas::fillBox(double x1d, double y1d, double x2d, double y2d, int colour) {
    long x1 = roundCoordinate(x1d), y1 = roundCoordinate(y1d);
    long x2 = roundCoordinate(x2d), y2 = roundCoordinate(y2d);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    fillClipped(x1, y1, x2, y2, colour);
}

// Both corners are inclusive and must be in order: a reversed range draws nothing, so the box
// methods swap their corners first.
void Canvas::fillClipped(long x1, long y1, long x2, long y2, int colour) {
    touch();
    x1 = std::max(x1, 0L);
    y1 = std::max(y1, 0L);
    x2 = std::min(x2, static_cast<long>(kWidth - 1));
    y2 = std::min(y2, static_cast<long>(kHeight - 1));
    if (x1 > x2 || y1 > y2) return;
    for (long y = y1; y <= y2; ++y) {
        auto row = pixels_.begin() + y * kWidth;
        std::fill(row + x1, row + x2 + 1, static_cast<std::uint8_t>(colour));
    }
}

void Canvas::setPixel(double x, double y, int colour) {
    touch();
    plot(roundCoordinate(x), roundCoordinate(y), colour);
}

int Canvas::getPixel(double xd, double yd) const {
    const long x = roundCoordinate(xd), y = roundCoordinate(yd);
    // -1 cannot be confused with a colour; copyRegion stores it for places outside the window and
    // pasteRegion skips it.
    if (x < 0 || x >= kWidth || y < 0 || y >= kHeight) return -1;
    return pixels_[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
}

void Canvas::drawCircle(double cxd, double cyd, double rd, int colour, double startAngle,
                        double endAngle, bool filled) {
    touch();
    const long cx = roundCoordinate(cxd), cy = roundCoordinate(cyd);
    // The sign of the radius is ignored, and the upper limit bounds the work of the loops below.
    const long r = std::min(roundCoordinate(std::fabs(rd)), static_cast<long>(4 * kWidth));
    // Tested before the angles are normalised, because 0 and a full turn both become 0 there. An
    // end below the start is not a whole circle but an arc through angle 0.
    const bool whole = !(endAngle - startAngle < kTwoPi - 1e-6);
    const auto normalise = [](double a) {
        a = std::fmod(a, kTwoPi);
        return a < 0 ? a + kTwoPi : a;
    };
    const double s = normalise(startAngle), e = normalise(endAngle);
    constexpr double eps = 1e-6;
    // Whether the pixel at offset (dx, dy) from the centre lies between the two angles.
    const auto inArc = [&](long dx, long dy) {
        if (whole || (dx == 0 && dy == 0)) return true;
        // Screen rows grow downwards, so dy is negated to make angles run anticlockwise from the
        // right.
        const double a = normalise(std::atan2(static_cast<double>(-dy), static_cast<double>(dx)));
        const auto near = [&](double x, double y) {
            return std::fabs(x - y) <= eps || std::fabs(std::fabs(x - y) - kTwoPi) <= eps;
        };
        if (near(a, s) || near(a, e)) return true;
        // If the arc crosses angle 0, s is greater than e: from 270 to 90 degrees, an angle
        // belongs to it when it is past 270 or before 90.
        return s <= e ? (a >= s && a <= e) : (a >= s || a <= e);
    };
    const auto put = [&](long dx, long dy) {
        if (inArc(dx, dy)) plot(cx + dx, cy + dy, colour);
    };
    if (filled) {
        // The limit r * r + r approximates a radius of r + 0.5: for r = 2 it is 6, so offset (1,
        // 2) with 5 is filled and (2, 2) with 8 is not. With an arc, put leaves a sector.
        for (long dy = -r; dy <= r; ++dy) {
            const long y = cy + dy;
            if (y < 0 || y >= kHeight) continue;
            for (long dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy <= r * r + r) put(dx, dy);
        }
    }
    // Midpoint circle, eight octants at a time.
    long x = 0, y = r, d = 1 - r;
    // d tells whether the next pixel may stay on row y or must move one row inwards. For r = 3 it
    // starts at -2 and the walk gives (0, 3), (1, 3), (2, 2), then stops as x passes y.
    while (x <= y) {
        put(x, y), put(-x, y), put(x, -y), put(-x, -y);
        put(y, x), put(-y, x), put(y, -x), put(-y, -x);
        ++x;
        if (d < 0) {
            d += 2 * x + 1;
        } else {
            --y;
            d += 2 * (x - y) + 1;
        }
    }
    if (!whole) {
        // The end points of an arc are always drawn, whatever the rounding of the octants.
        plot(cx + std::lround(r * std::cos(startAngle)), cy - std::lround(r * std::sin(startAngle)),
             colour);
        plot(cx + std::lround(r * std::cos(endAngle)), cy - std::lround(r * std::sin(endAngle)),
             colour);
    }
}

// The highest bit of a font row is its leftmost pixel. Clear bits leave the canvas untouched, so a
// caller wanting a background must fill it first, as printAt does.
void Canvas::drawGlyph(long x, long y, std::uint8_t ch, int colour) {
    if (x <= -8 || x >= kWidth || y <= -8 || y >= kHeight) return;
    for (int row = 0; row < 8; ++row) {
        const std::uint8_t bits = kFont8x8[ch][row];
        if (!bits) continue;
        for (int col = 0; col < 8; ++col)
            if (bits & (0x80 >> col)) plot(x + col, y + row, colour);
    }
}

void Canvas::drawText(double xd, double yd, std::string_view text, int colour) {
    touch();
    long x = roundCoordinate(xd);
    const long y = roundCoordinate(yd);
    for (char c : text) {
        // Later characters lie further right still. Text starting left of the window is walked on,
        // as its later characters may be visible.
        if (x >= kWidth) break;
        drawGlyph(x, y, static_cast<std::uint8_t>(c), colour);
        x += 8;
    }
}

void Canvas::setTextColours(int foreground, int background) {
    foreground_ = foreground & 0xFF;
    background_ = background & 0xFF;
}

// Rows and columns count from 1. The row has no upper limit: printAt draws nothing below the last
// text row but still moves the cursor.
void Canvas::locate(int row, int column) {
    cursorRow_ = std::max(1, row);
    cursorColumn_ = std::clamp(column, 1, kTextColumns);
}

// Row 3, column 5 is the cell at pixel (32, 16). The cursor wraps after the last column without
// scrolling, so text that ends exactly there and asks for a newline moves down two rows.
void Canvas::printAt(std::string_view text, bool newline) {
    touch();
    for (char c : text) {
        if (cursorRow_ <= kTextRows) {
            const long x = 8L * (cursorColumn_ - 1), y = 8L * (cursorRow_ - 1);
            fillClipped(x, y, x + 7, y + 7, background_);
            drawGlyph(x, y, static_cast<std::uint8_t>(c), foreground_);
        }
        if (++cursorColumn_ > kTextColumns) {
            cursorColumn_ = 1;
            ++cursorRow_;
        }
    }
    if (newline) {
        cursorColumn_ = 1;
        ++cursorRow_;
    }
}

void Canvas::clearScreen() {
    touch();
    std::fill(pixels_.begin(), pixels_.end(), static_cast<std::uint8_t>(background_));
}

void Canvas::lockScreen() { locked_ = true; }

// Calls the hook on each unlock, whether or not the screen was locked.
void Canvas::unlockScreen() {
    locked_ = false;
    if (presentHook_) presentHook_();
}

PixelImage Canvas::copyRegion(double x1d, double y1d, double x2d, double y2d) const {
    // Bounds the image to 5 * size + 1 pixels each way, however far off the corners are.
    const auto limit = [](long v, long size) { return std::clamp(v, -2 * size, 3 * size); };
    long x1 = limit(roundCoordinate(x1d), kWidth), y1 = limit(roundCoordinate(y1d), kHeight);
    long x2 = limit(roundCoordinate(x2d), kWidth), y2 = limit(roundCoordinate(y2d), kHeight);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    PixelImage image;
    image.width = static_cast<int>(x2 - x1 + 1);
    image.height = static_cast<int>(y2 - y1 + 1);
    image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    std::size_t i = 0;
    for (long y = y1; y <= y2; ++y)
        for (long x = x1; x <= x2; ++x)
            image.pixels[i++] = static_cast<std::int16_t>(getPixel(static_cast<double>(x),
                                                                   static_cast<double>(y)));
    return image;
}

void Canvas::pasteRegion(double xd, double yd, const PixelImage& image) {
    touch();
    const long x0 = roundCoordinate(xd), y0 = roundCoordinate(yd);
    std::size_t i = 0;
    for (long y = 0; y < image.height; ++y)
        for (long x = 0; x < image.width; ++x, ++i)
            if (image.pixels[i] >= 0) plot(x0 + x, y0 + y, image.pixels[i]);
}

// Components run from 0 to 63 and are scaled to 0 to 255: 63 gives 255, 32 gives 129. Values
// outside are clamped, while the index keeps its low 8 bits.
void Canvas::setPaletteEntry(int index, int r6, int g6, int b6) {
    touch();
    const auto to8 = [](int v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 63) * 255 / 63); };
    palette_[static_cast<std::uint8_t>(index)] = Rgb{to8(r6), to8(g6), to8(b6)};
}

// Writes three bytes per pixel, so `out` needs room for 3 * kWidth * kHeight.
void Canvas::toRgb(std::uint8_t* out) const {
    for (std::uint8_t index : pixels_) {
        const Rgb& c = palette_[index];
        *out++ = c.r;
        *out++ = c.g;
        *out++ = c.b;
    }
}

void Canvas::toXrgb(std::uint32_t* out) const {
    std::array<std::uint32_t, 256> lookup;
    for (std::size_t i = 0; i < 256; ++i)
        lookup[i] = (std::uint32_t{palette_[i].r} << 16) | (std::uint32_t{palette_[i].g} << 8) |
                    palette_[i].b;
    for (std::uint8_t index : pixels_) *out++ = lookup[index];
}

// `out` is laid out as the whole window, not as the rectangle; entries outside the rectangle keep
// their values. The rectangle's edges are inclusive and are clipped to the window.
void Canvas::toXrgb(std::uint32_t* out, const PixelRect& rect) const {
    std::array<std::uint32_t, 256> lookup;
    for (std::size_t i = 0; i < 256; ++i)
        lookup[i] = (std::uint32_t{palette_[i].r} << 16) | (std::uint32_t{palette_[i].g} << 8) |
                    palette_[i].b;
    for (int y = std::max(rect.y0, 0); y <= std::min(rect.y1, kHeight - 1); ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * kWidth;
        for (int x = std::max(rect.x0, 0); x <= std::min(rect.x1, kWidth - 1); ++x)
            out[row + static_cast<std::size_t>(x)] = lookup[pixels_[row + static_cast<std::size_t>(x)]];
    }
}

}  // namespace melo
