// The 950 x 704 indexed-colour drawing surface every part of the program draws on.
//
// Each pixel holds a palette index (0..255); a 256-entry palette maps indices to RGB. The
// canvas is plain code shared by both platform backends: they only convert it to RGB and show
// it. Text is drawn from code-page-437 bytes (see cp437.h) with the 8 x 8 font of font.h.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/frame_change.h"

namespace melo {

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A saved rectangle of pixels (copyRegion / pasteRegion). Pixels outside the window when it
// was copied hold -1 and are not written back.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::int16_t> pixels;  // row-major
};

class Canvas {
public:
    static constexpr int kWidth = 950;
    static constexpr int kHeight = 704;
    static constexpr int kTextColumns = 118;
    static constexpr int kTextRows = 88;
    static constexpr std::uint16_t kSolid = 0xFFFF;

    Canvas();

    // Lines include both end points. `pattern` is read from its highest bit downwards, one bit
    // per pixel counted from (x1, y1), repeating every 16 pixels; a set bit draws the pixel.
    // All coordinates are rounded to the nearest pixel, halves away from zero; whatever lies
    // outside the window is clipped.
    void drawLine(double x1, double y1, double x2, double y2, int colour,
                  std::uint16_t pattern = kSolid);
    void drawBox(double x1, double y1, double x2, double y2, int colour);  // outline
    void fillBox(double x1, double y1, double x2, double y2, int colour);  // edges included
    void setPixel(double x, double y, int colour);
    int getPixel(double x, double y) const;  // palette index, or -1 outside the window

    // Circle or arc of radius r. Angles in radians, 0 pointing right, growing counter-clockwise
    // (upwards on screen); 0 to 2*pi (or any span of 2*pi or more) is the whole circle.
    // `filled` paints the disc (or the sector between the two angles).
    void drawCircle(double cx, double cy, double r, int colour, double startAngle = 0.0,
                    double endAngle = 6.283185307179586, bool filled = false);

    // Transparent text: only the glyph pixels are drawn, the first glyph's top-left at (x, y).
    void drawText(double x, double y, std::string_view cp437Text, int colour);

    // Opaque cell text: 118 columns by 88 rows of 8 x 8 cells, numbered from 1.
    void setTextColours(int foreground, int background);
    void locate(int row, int column);
    // Prints at the current cell; each character fills its whole cell with the background
    // colour, then draws the glyph. The cell advances one column per character (past column
    // 118 it continues at column 1 of the next row). With `newline` the next print starts at
    // column 1 of the next row. Cells below row 88 are not drawn.
    void printAt(std::string_view cp437Text, bool newline = false);
    int textForeground() const { return foreground_; }
    int textBackground() const { return background_; }
    int cursorRow() const { return cursorRow_; }
    int cursorColumn() const { return cursorColumn_; }

    void clearScreen();  // fills the window with the current text background colour

    // While locked nothing drawn is shown; unlocking shows it all at once.
    void lockScreen();
    void unlockScreen();
    bool locked() const { return locked_; }

    PixelImage copyRegion(double x1, double y1, double x2, double y2) const;
    void pasteRegion(double x, double y, const PixelImage& image);

    // 6-bit components (0..63), shown as v * 255 / 63 rounded down; out-of-range values are
    // limited to 0..63.
    void setPaletteEntry(int index, int r6, int g6, int b6);
    Rgb paletteEntry(int index) const { return palette_[static_cast<std::uint8_t>(index)]; }
    const std::array<Rgb, 256>& palette() const { return palette_; }

    // Raw access for backends, snapshots and tests.
    const std::uint8_t* pixels() const { return pixels_.data(); }
    // Counts every change of pixels or palette, so a backend can tell whether to present.
    std::uint64_t version() const { return version_; }
    // Writes the window as 8-bit RGB triples (kWidth * kHeight * 3 bytes) through the palette.
    void toRgb(std::uint8_t* rgbOut) const;
    // Writes the window as 32-bit 0x00RRGGBB values (kWidth * kHeight).
    void toXrgb(std::uint32_t* out) const;
    // The same for the pixels of `rect` only, written at their places in a whole-window
    // buffer `out`.
    void toXrgb(std::uint32_t* out, const PixelRect& rect) const;

    // Called when the screen is unlocked, so a backend can show the frame at once.
    void setPresentHook(std::function<void()> hook) { presentHook_ = std::move(hook); }

private:
    void plot(long x, long y, int colour) {
        if (x >= 0 && x < kWidth && y >= 0 && y < kHeight)
            pixels_[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(colour);
    }
    void fillClipped(long x1, long y1, long x2, long y2, int colour);
    void drawGlyph(long x, long y, std::uint8_t ch, int colour);
    void touch() { ++version_; }

    std::vector<std::uint8_t> pixels_;
    std::array<Rgb, 256> palette_{};
    int foreground_ = 0;
    int background_ = 31;
    int cursorRow_ = 1;
    int cursorColumn_ = 1;
    bool locked_ = false;
    std::uint64_t version_ = 0;
    std::function<void()> presentHook_;
};

// Rounds a drawing coordinate to the nearest pixel, halves away from zero. Values far outside
// the window are limited so that later integer arithmetic cannot overflow.
long roundCoordinate(double v);

}  // namespace melo
