/*
 * Pauses and key draining built only on Platform's sleep and key calls.
 */
#include "platform/wait.h"

#include <algorithm>
#include <string>

#include "platform/platform.h"

namespace melo {

void waitMs(Platform& platform, int ms) {
    if (ms <= 0) return;
    if (ms <= 99) {
        platform.sleepMs(ms);
        return;
    }
    for (int remaining = ms; remaining > 0;) {
        // Checked before the first step too; 120 ms runs as 50, 50 and 20.
        if (platform.keyAvailable()) return;
        const int step = std::min(50, remaining);
        platform.sleepMs(step);
        remaining -= step;
    }
}

bool drainKeyboard(Platform& platform) {
    bool closed = false;
    // An empty string ends the loop; a close key does not.
    for (std::string key = platform.readKey(); !key.empty(); key = platform.readKey())
        closed = closed || key == kCloseKey;
    return closed;
}

}  // namespace melo
