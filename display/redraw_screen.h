// The whole-screen redraw every action ends with. With view.partialRedraw it keeps the frame
// and the buttons of the right panel and repaints only the note view and the controls that
// change while scrolling and zooming.
#pragma once

namespace melo {

struct AppState;

void redrawScreen(AppState& app);

// The fixed frame of the main screen: top strip, separators, right panel, button groups.
void drawScreenFrame(AppState& app);

}  // namespace melo
