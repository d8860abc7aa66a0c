#include "platform/wait.h"

#include <algorithm>

#include "platform/platform.h"

namespace melo {

void waitMs(Platform& platform, int ms) {
    if (ms <= 0) return;
    if (ms <= 99) {
        platform.sleepMs(ms);
        return;
    }
    for (int remaining = ms; remaining > 0;) {
        if (platform.keyAvailable()) return;
        const int step = std::min(50, remaining);
        platform.sleepMs(step);
        remaining -= step;
    }
}

void drainKeyboard(Platform& platform) {
    while (!platform.readKey().empty()) {
    }
}

}  // namespace melo
