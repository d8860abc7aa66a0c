/*
 * Picks a whole-number window scale from the canvas size and the usable area, and enlarges changed
 * pixels by it. No state is kept between calls, so the caller holds the current scale and passes
 * it in.
 */
#include "platform/window_scale.h"

#include <cstring>

#include "platform/canvas.h"

namespace melo {

bool windowScaleFits(int scale, int areaWidth, int areaHeight) {
    return static_cast<long>(Canvas::kWidth) * scale <= areaWidth &&
           static_cast<long>(Canvas::kHeight) * scale <= areaHeight;
}

int defaultWindowScale(int usableWidth, int usableHeight) {
    // 90 % in tenths, so the comparison stays in whole numbers.
    for (int scale = kMaxWindowScale; scale > kMinWindowScale; --scale)
        if (static_cast<long>(Canvas::kWidth) * scale * 10 <= static_cast<long>(usableWidth) * 9 &&
            static_cast<long>(Canvas::kHeight) * scale * 10 <= static_cast<long>(usableHeight) * 9)
            return scale;
    return kMinWindowScale;
}

int startWindowScale(int asked, int saved, int usableWidth, int usableHeight) {
    const auto valid = [](int scale) { return scale >= kMinWindowScale && scale <= kMaxWindowScale; };
    // Taken without a fit test, unlike `saved`, which may fill the whole area rather than 90 % of
    // it.
    if (valid(asked)) return asked;
    if (valid(saved) && windowScaleFits(saved, usableWidth, usableHeight)) return saved;
    return defaultWindowScale(usableWidth, usableHeight);
}

int nextWindowScale(int current, int usableWidth, int usableHeight) {
    const int next = current + 1;
    // One step is enough to test: if this scale is too large, all larger ones are too.
    if (next <= kMaxWindowScale && windowScaleFits(next, usableWidth, usableHeight)) return next;
    return kMinWindowScale;
}

void scaleRect(const std::uint32_t* source, int sourceWidth, const PixelRect& rect, int scale,
               std::uint8_t* target, int targetPitch) {
    const std::size_t rowBytes = static_cast<std::size_t>(rect.width()) * static_cast<std::size_t>(scale) * 4;
    // Both ends of the rectangle are inclusive. At scale 3 the pixel x = 10 fills bytes 120 to 131
    // of its row.
    for (int y = rect.y0; y <= rect.y1; ++y) {
        const std::uint32_t* in = source + static_cast<std::size_t>(y) * static_cast<std::size_t>(sourceWidth);
        std::uint8_t* first = target + static_cast<std::size_t>(y) * static_cast<std::size_t>(scale) *
                                           static_cast<std::size_t>(targetPitch) +
                              static_cast<std::size_t>(rect.x0) * static_cast<std::size_t>(scale) * 4;
        std::uint8_t* out = first;
        for (int x = rect.x0; x <= rect.x1; ++x)
            for (int i = 0; i < scale; ++i, out += 4) std::memcpy(out, &in[x], 4);
        // The first enlarged row is finished by now and serves as the source for the other scale -
        // 1 rows.
        for (int copy = 1; copy < scale; ++copy)
            std::memcpy(first + static_cast<std::size_t>(copy) * static_cast<std::size_t>(targetPitch), first, rowBytes);
    }
}

}  // namespace melo
