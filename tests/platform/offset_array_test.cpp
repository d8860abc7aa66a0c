/*
 * Checks an array whose indices start at a chosen lower bound: its bounds, its unbroken storage, a
 * reset to an empty range and the stop on a bad index.
 */
#include "platform/offset_array.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace melo {
namespace {

TEST(OffsetArray, IndicesRunFromANegativeLowerBound) {
    OffsetArray<std::int16_t> window(-2000, 926100 + 2000);
    EXPECT_EQ(window.first(), -2000);
    EXPECT_EQ(window.last(), 928100);
    EXPECT_EQ(window.size(), 930101u);
    window[-2000] = 7;
    window[928100] = 9;
    EXPECT_EQ(*window.at(-2000), 7);
    // Both ends count, so 930101 elements lie 930100 apart.
    EXPECT_EQ(window.at(928100) - window.at(-2000), 930100);
    EXPECT_TRUE(window.contains(0));
    EXPECT_FALSE(window.contains(-2001));
    EXPECT_FALSE(window.contains(928101));
    // A last index one below the first means an empty array.
    window.reset(-500, -501);
    EXPECT_EQ(window.size(), 0u);
}

#ifndef NDEBUG
TEST(OffsetArrayDeathTest, AccessOutsideTheRangeStopsDebugBuilds) {
    OffsetArray<int> a(-5, 5);
    EXPECT_DEATH(a[6] = 1, "");
    EXPECT_DEATH(a[-6] = 1, "");
}
#endif

}  // namespace
}  // namespace melo
