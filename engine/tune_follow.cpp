/*
 * Takes a clicked row onto the nearest dot in one pass, keeping the best dot so far.
 */
#include "engine/tune_follow.h"

#include <cstdlib>

namespace melo {

int followDotRow(int x, int y, std::span<const ScreenPoint> dots) {
    const ScreenPoint* best = nullptr;
    // Reads best, so a first dot must be held already; on a full tie the earlier dot stays.
    const auto closer = [&](const ScreenPoint& d) {
        const int dy = std::abs(d.y - y), by = std::abs(best->y - y);
        if (dy != by) return dy < by;
        const int dx = std::abs(d.x - x), bx = std::abs(best->x - x);
        if (dx != bx) return dx < bx;
        return d.y < best->y;
    };
    for (const ScreenPoint& d : dots) {
        if (std::abs(d.x - x) > kFollowColumns || std::abs(d.y - y) > kFollowRows) continue;
        if (!best || closer(d)) best = &d;
    }
    return best ? best->y : y;
}

}  // namespace melo
