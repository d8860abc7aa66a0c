// The changed rectangle between two frames.
#include <gtest/gtest.h>

#include <vector>

#include "platform/frame_change.h"

namespace melo {
namespace {

// Width and height differ, so swapping rows with columns would show. The last pixel, column 11 of
// row 6, has index 6 * 12 + 11 = 83.
constexpr int kW = 12, kH = 7;

TEST(ChangedRect, IsTheBoundingBoxOfEveryChangedPixel) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> changes;
        // The four numbers are left, top, right and bottom, both ends included, so one changed
        // pixel gives {5, 3, 5, 3}.
        std::optional<PixelRect> expected;
    };
    const Case cases[] = {
        {"nothing changed", {}, std::nullopt},
        {"one pixel", {{5, 3}}, PixelRect{5, 3, 5, 3}},
        {"the corners", {{0, 0}, {11, 6}}, PixelRect{0, 0, 11, 6}},
        {"apart, with unchanged rows between", {{9, 1}, {2, 5}}, PixelRect{2, 1, 9, 5}},
        {"the widest change in a middle row", {{4, 1}, {1, 3}, {10, 3}, {6, 5}}, PixelRect{1, 1, 10, 5}},
        {"the last column of the last row", {{11, 6}}, PixelRect{11, 6, 11, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both frames start out equal, so the listed changes are the sole differences.
        std::vector<std::uint8_t> shown(kW * kH, 7), current = shown;
        for (const auto& [x, y] : c.changes) current[y * kW + x] = 9;
        EXPECT_EQ(changedRect(shown.data(), current.data(), kW, kH), c.expected);
    }
}

}  // namespace
}  // namespace melo
