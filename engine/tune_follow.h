// TUNE follows the dots: a point clicked a few rows off the measured pitch of its column is
// taken onto it, so that the traced line is as exact as the measurement, not as the hand.
#pragma once

#include <span>

#include "state/app_state.h"

namespace melo {

inline constexpr int kFollowColumns = 2;  // columns x - 2 .. x + 2
inline constexpr int kFollowRows = 10;    // a dot at most 10 rows above or below the click

// The row a TUNE point clicked at (x, y) takes: the row of the nearest dot among `dots` (their
// centres, in any order) that lie in columns x - 2 .. x + 2 and within 10 rows of y, nearest
// by rows first, then by columns, then the upper one; y itself when there is no such dot.
int followDotRow(int x, int y, std::span<const ScreenPoint> dots);

}  // namespace melo
