// The row a TUNE point takes from the dots near its click.
#include "engine/tune_follow.h"

#include <gtest/gtest.h>

#include <vector>

namespace melo {
namespace {

// Ties are settled in order: fewest rows off, then fewest columns off, then the upper dot. With no
// dot in reach, the clicked row comes back unchanged.
TEST(TuneFollow, TheNearestDotWithinTwoColumnsAndTenRows) {
    // The cases share these dots, so moving one can change several expectations. A click at column
    // 100 reaches 98 to 102, both ends included, but not 103.
    const std::vector<ScreenPoint> dots = {{98, 300}, {100, 306}, {101, 296}, {102, 311}, {103, 290}, {110, 300}};
    struct Case { int x, y, row; const char* why; };
    const Case cases[] = {
        {100, 305, 306, "the nearest row"},
        {100, 301, 300, "one row: the dot two columns left wins over 296 (5 rows)"},
        {100, 298, 296, "296 (2 rows) before 300 (2 rows) by columns: 101 is 1 column off, 98 is 2"},
        {100, 321, 311, "10 rows below the dot at 102 still follows"},
        {100, 322, 322, "11 rows off: no dot, the clicked row"},
        {104, 290, 290, "103 is one column off"},
        {106, 300, 300, "no dot within two columns (103 and 110 are 3 and 4 off)"},
        {99, 303, 300, "3 rows and 1 column each way (300 and 306): the upper one"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure.
    for (const Case& c : cases) EXPECT_EQ(followDotRow(c.x, c.y, dots), c.row) << c.why;
    EXPECT_EQ(followDotRow(100, 300, {}), 300) << "no dots at all";
}

}  // namespace
}  // namespace melo
