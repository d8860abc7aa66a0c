// AppState: the one state object of a running program. Every operation takes it by reference
// as its first argument; it holds the platform and the canvas the program runs on.
#pragma once

#include <cstdint>
#include <string>

#include "platform/canvas.h"
#include "platform/platform.h"

namespace melo {

struct AppState {
    explicit AppState(Platform& p) : platform(p), canvas(p.canvas()) {}
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    Platform& platform;
    Canvas& canvas;

    double startTime = 0.0;
    std::string windowTitle = " M E L O D R A X I U M";
    std::int16_t backgroundColour = 31;
    // 0 while the screen is not locked, otherwise the owner that locked it: 1 the full
    // redraw, 5 the position drag.
    int screenLockOwner = 0;
};

}  // namespace melo
