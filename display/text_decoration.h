// Two decorations of 8 x 8 text: embossed headings and the dark edge under black text on a
// flat button face.
#pragma once

#include <string_view>

namespace melo {

class Canvas;

// Draws the text three times with drawText: at (8 col - 1, 8 row - 1) in colour 30, at
// (8 col + 1, 8 row + 1) in colour 27 and at (8 col, 8 row) in colour 0.
void drawEmbossedText(Canvas& canvas, int row, int col, std::string_view cp437Text);

// For every pixel with x from 8 col - 8 to 8 (col + cols) - 8 and y from 8 row - 8 to
// 8 (row + rows) - 6 (x outer, y inner): a pixel of colour `face` whose upper neighbour is 0
// and whose lower neighbour is not 0 becomes 18. Outside the window nothing changes.
void shadeTextCells(Canvas& canvas, int col, int row, int cols, int rows, int face);

}  // namespace melo
