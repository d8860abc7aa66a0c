// The window's scale: which scales fit a desktop, the one to start with, F11's next one, and the
// enlargement of a changed rectangle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/window_scale.h"

namespace melo {
namespace {

TEST(WindowScale, StartsWithTheLargestScaleThatFitsNinetyPercentOfTheUsableArea) {
    struct Case {
        int width, height, scale;
    };
    const Case cases[] = {
        {1280, 1024, 1},  // 1900 > 1152
        {2560, 1600, 2},  // 1408 <= 1440, 2850 > 2304
        {2560, 1565, 2},  // 1408 <= 1408.5
        {2560, 1564, 1},  // 1408 > 1407.6
        {3840, 2160, 2},  // 2112 > 1944
        {3840, 2400, 3},  // 2850 <= 3456, 2112 <= 2160
        {7680, 4320, 4},  // never more than 4
        {800, 600, 1},    // smaller than the window: 1 as always
        {0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(defaultWindowScale(c.width, c.height), c.scale) << c.width << " x " << c.height;
}

TEST(WindowScale, OpensAtTheAskedScaleElseTheSavedOneWhileItFitsElseTheDefault) {
    EXPECT_EQ(startWindowScale(3, 2, 1280, 1024), 3);  // asked for: shown even where it does not fit
    EXPECT_EQ(startWindowScale(0, 2, 2560, 1440), 2);  // saved, fits whole though not in 90 %
    EXPECT_EQ(startWindowScale(0, 1, 2560, 1600), 1);  // a saved 1 on a large screen stays 1
    EXPECT_EQ(startWindowScale(0, 2, 1280, 1024), 1);  // saved on a larger screen: the default here
    EXPECT_EQ(startWindowScale(0, 0, 2560, 1600), 2);
    EXPECT_EQ(startWindowScale(0, 7, 2560, 1600), 2);  // a damaged setting counts as none
}

TEST(WindowScale, F11StepsThroughTheScalesThatFitAndGoesRoundToOne) {
    // 1900 x 1408 fits 2560 x 1440 whole, though not in 90 % of it.
    EXPECT_EQ(nextWindowScale(1, 2560, 1440), 2);
    EXPECT_EQ(nextWindowScale(2, 2560, 1440), 1);
    EXPECT_EQ(nextWindowScale(1, 1280, 1024), 1);  // only 1 fits: it stays
    EXPECT_EQ(nextWindowScale(1, 3840, 2816), 2);
    EXPECT_EQ(nextWindowScale(2, 3840, 2816), 3);
    EXPECT_EQ(nextWindowScale(3, 3840, 2816), 4);
    EXPECT_EQ(nextWindowScale(4, 3840, 2816), 1);
    EXPECT_EQ(nextWindowScale(3, 1280, 1024), 1);  // a scale asked for that does not fit
    EXPECT_TRUE(windowScaleFits(2, 1900, 1408));
    EXPECT_FALSE(windowScaleFits(2, 1899, 1408));
    EXPECT_FALSE(windowScaleFits(2, 1900, 1407));
}

TEST(WindowScale, EnlargesOnlyTheRectangleEachPixelAWholeSquare) {
    constexpr int kW = 5, kH = 4, kScale = 3, kPitch = kW * kScale * 4 + 8;  // a padded row
    std::vector<std::uint32_t> source(kW * kH);
    for (int i = 0; i < kW * kH; ++i) source[i] = 0x010000u * static_cast<std::uint32_t>(i + 1);
    std::vector<std::uint8_t> target(kPitch * kH * kScale, 0xEE);
    const PixelRect rect{1, 1, 3, 2};
    scaleRect(source.data(), kW, rect, kScale, target.data(), kPitch);
    for (int y = 0; y < kH * kScale; ++y) {
        for (int x = 0; x < kW * kScale; ++x) {
            std::uint32_t got;
            std::memcpy(&got, target.data() + y * kPitch + x * 4, 4);
            const int sx = x / kScale, sy = y / kScale;
            const bool inside = sx >= rect.x0 && sx <= rect.x1 && sy >= rect.y0 && sy <= rect.y1;
            EXPECT_EQ(got, inside ? source[sy * kW + sx] : 0xEEEEEEEEu) << x << "," << y;
        }
    }
}

}  // namespace
}  // namespace melo
