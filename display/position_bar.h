// The position bar along the bottom of the note view: the whole work track as a bar with a
// marker for the visible window, which the user drags to scroll.
#pragma once

namespace melo {

struct AppState;

// Draws the bar (26,690)-(800,701) and the marker, and stores the marker's edges in
// view.markerLeft and view.markerRight.
void drawPositionBar(AppState& app);

// Follows the pointer while a mouse button is held: every move of more than 5 pixels scrolls
// the window by the samples those pixels stand for and redraws the note view (staff, position
// bar, analysis) under the screen lock of the drag. Returns when no button is held.
void dragWindowMarker(AppState& app);

}  // namespace melo
