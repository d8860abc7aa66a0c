// Which screen element lies under the pointer, as a help topic (state/help_topics.h).
#pragma once

namespace melo {

struct AppState;

// The topic of the element at (x, y), or topic::None. The elements are tested in a fixed
// order and a later match overrides an earlier one; the window marker reads the marker edges
// of the last position-bar drawing.
int hotSpotAt(const AppState& app, int x, int y);

}  // namespace melo
