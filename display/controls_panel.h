// The fixed controls of the right-hand panel: INFO and EXIT at the top, the correction
// switch, SPEICHERN and SAVE, the two volume knobs, the two play buttons and the four
// navigation buttons.
#pragma once

namespace melo {

struct AppState;

// Draws all of them in their current state.
void drawControlsPanel(AppState& app);

// The two volume knobs alone (work track on the left, accompaniment on the right), redrawn
// after a volume click. Their texture is a little different on every call.
void drawVolumeKnobs(AppState& app);

}  // namespace melo
