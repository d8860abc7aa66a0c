/*
 * Maps the pointer position to a help topic on each call, polling first because the lookup needs
 * current coordinates, and gives a held F1 precedence over the status strip.
 */
#include "help/context_help.h"

#include "display/hot_spots.h"
#include "display/status_help.h"
#include "help/help_pages.h"
#include "state/app_state.h"
#include "state/pointer_input.h"

namespace melo {

void updateContextHelp(AppState& app) {
    Platform& p = app.platform;
    const PointerState pointer = pollPointerAndWheel(app);
    const int topic = hotSpotAt(app, pointer.x, pointer.y);
    app.helpTopic = topic;
    if (p.keyHeld(scan::F1) && !p.keyHeld(scan::F2)) {
        showHelpPage(app, topic);
    } else if (app.helpTopic != app.lastHelpTopic) {
        showStatusHelp(app);
    }
}

}  // namespace melo
