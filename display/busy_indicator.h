// The small square in the top strip that shows the renderer is at work.
#pragma once

namespace melo {

struct AppState;

// on: a square at (793,6)-(813,26) that darkens towards its centre; off: the square in the
// plain colour of the notice panel again.
void showBusyIndicator(AppState& app, bool on);

}  // namespace melo
