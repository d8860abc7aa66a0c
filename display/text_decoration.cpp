/*
 * Adds relief to text by plain overdrawing and by recolouring pixels already on the canvas.
 */
#include "display/text_decoration.h"

#include "platform/canvas.h"

namespace melo {

// The black copy comes last so that it covers the overlap of the light and dark copies.
void drawEmbossedText(Canvas& canvas, int row, int col, std::string_view text) {
    canvas.drawText(8.0 * col - 1, 8.0 * row - 1, text, 30);
    canvas.drawText(8.0 * col + 1, 8.0 * row + 1, text, 27);
    canvas.drawText(8.0 * col, 8.0 * row, text, 0);
}

// Cells count from 1: column 1 starts at x = 0. Only face pixels directly below black are changed,
// which keeps the shadow one pixel high.
void shadeTextCells(Canvas& canvas, int col, int row, int cols, int rows, int face) {
    const long xFirst = 8L * col - 8, xLast = 8L * (col + cols) - 8;
    const long yFirst = 8L * row - 8, yLast = 8L * (row + rows) - 6;
    for (long x = xFirst; x <= xLast; ++x) {
        for (long y = yFirst; y <= yLast; ++y) {
            const double px = static_cast<double>(x), py = static_cast<double>(y);
            if (canvas.getPixel(px, py) == face && canvas.getPixel(px, py - 1) == 0 &&
                canvas.getPixel(px, py + 1) != 0)
                canvas.setPixel(px, py, 18);
        }
    }
}

}  // namespace melo
