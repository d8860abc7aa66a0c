// The pointer as the program reads it: one poll of the platform's pointer, written into
// app.input (mouseX, mouseY, mouseButtons, and where the wheel counts, the wheel).
#pragma once

#include "platform/platform.h"

namespace melo {

struct AppState;

// Reads the pointer into input.mouseX, mouseY and mouseButtons, and returns what was read.
PointerState pollPointer(AppState& app);

// The same, and the wheel counter into input.wheel.
PointerState pollPointerAndWheel(AppState& app);

}  // namespace melo
