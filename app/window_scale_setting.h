// The window scale chosen with F11, kept in the settings file as "Fenster=N" for the next start.
#pragma once

#include <string>

namespace melo {

struct AppState;

// The scale the settings file keeps (1 to 4), or 0 when it keeps none or a value that is not one.
int readWindowScaleSetting(const std::string& settingsPath);

// F11: the window's next scale that fits the desktop; the scale chosen so is kept in the
// settings file. Nothing happens where no other scale fits (or on the headless backend).
void stepWindowScale(AppState& app);

}  // namespace melo
