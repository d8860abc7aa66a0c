// The time axis above the position bar: ticks for whole seconds (and in windows under 10 s for
// quarter and half seconds) with minute:second labels.
#pragma once

#include <string>

namespace melo {

struct AppState;

// The label of a time in seconds: minutes, ':', seconds with two digits ("0:07", "12:05").
std::string timeLabel(float seconds);

// Draws the ticks (colour 4) and labels (colour 4 on 28, text row 86) of the visible window.
// Windows of 0.7 s or less get none.
void drawTimeAxis(AppState& app);

}  // namespace melo
