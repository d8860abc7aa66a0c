// The picture the program shows until start-up and the main screen exist: every drawing
// primitive once, the whole palette, and a line that echoes the input it receives. It ends
// on the window's close button.
#pragma once

namespace melo {

struct AppState;

void drawTestPicture(AppState& app);
[[noreturn]] void runTestPicture(AppState& app);

}  // namespace melo
