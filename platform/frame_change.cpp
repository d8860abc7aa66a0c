/*
 * Finds the changed area by trimming equal rows from top and bottom, then widening the column
 * range over the rows that remain.
 */
#include "platform/frame_change.h"

#include <algorithm>
#include <cstring>

namespace melo {

std::optional<PixelRect> changedRect(const std::uint8_t* shown, const std::uint8_t* current, int width,
                                     int height) {
    const auto row = [&](const std::uint8_t* frame, int y) {
        return frame + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    };
    const auto rowDiffers = [&](int y) {
        return std::memcmp(row(shown, y), row(current, y), static_cast<std::size_t>(width)) != 0;
    };
    int y0 = 0;
    while (y0 < height && !rowDiffers(y0)) ++y0;
    if (y0 == height) return std::nullopt;
    // Row y0 differs, so the upward search stops there at the latest and needs no bound.
    int y1 = height - 1;
    while (!rowDiffers(y1)) --y1;

    // The column range starts out empty (left = width, right = -1), so the first differing row
    // sets both sides.
    PixelRect rect{width, y0, -1, y1};
    for (int y = y0; y <= y1; ++y) {
        const std::uint8_t* a = row(shown, y);
        const std::uint8_t* b = row(current, y);
        int x = 0;
        while (x < rect.x0 && a[x] == b[x]) ++x;
        if (x == width) continue;  // an unchanged row between changed ones
        rect.x0 = std::min(rect.x0, x);
        // Only columns outside the range found so far are compared, since a difference inside it
        // could not widen it.
        int last = width - 1;
        while (last > rect.x1 && a[last] == b[last]) --last;
        rect.x1 = std::max(rect.x1, last);
    }
    return rect;
}

}  // namespace melo
