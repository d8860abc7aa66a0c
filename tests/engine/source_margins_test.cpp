// The unedited window's margins come from the neighbouring track samples, silence beyond it.
#include "engine/source_margins.h"

#include <gtest/gtest.h>

#include "platform/offset_array.h"

namespace melo {
namespace {

TEST(SourceMargins, NeighbouringSamplesOrSilence) {
    std::vector<std::int16_t> track(1 + 100 + 500, 0);  // indices 1 .. 100, guards above
    for (int n = 1; n <= 100; ++n) track[n] = static_cast<std::int16_t>(n);
    struct Case { long start, n; std::int16_t value; };
    for (const Case c : {Case{1, -1, 0}, Case{1, -20, 0}, Case{30, -1, 29}, Case{30, -29, 1}, Case{30, -30, 0},
                         Case{30, 41, 71}, Case{30, 70, 100}, Case{30, 71, 0}, Case{30, 80, 0}}) {
        OffsetArray<std::int16_t> window(-40, 80, -7);
        fillSourceMargins(window, track, 100, c.start, 40);
        EXPECT_EQ(window[c.n], c.value) << c.start << " " << c.n;
        EXPECT_EQ(window[0], -7);  // the visible part stays
        EXPECT_EQ(window[40], -7);
    }
}

}  // namespace
}  // namespace melo
