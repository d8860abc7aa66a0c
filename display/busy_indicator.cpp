/*
 * Paints the busy square straight onto the canvas and keeps no state, so the caller switches it
 * off again.
 */
#include "display/busy_indicator.h"

#include "state/app_state.h"

namespace melo {

void showBusyIndicator(AppState& app, bool on) {
    Canvas& c = app.canvas;
    if (!on) {
        c.fillBox(793, 6, 813, 26, 115);
        return;
    }
    // Eleven nested outlines, from colour 115 at the edge to 95 at the single pixel (803,16).
    for (int i = 0; i <= 10; ++i) c.drawBox(793 + i, 6 + i, 813 - i, 26 - i, 115 - 2 * i);
}

}  // namespace melo
