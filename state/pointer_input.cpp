/*
 * Copies one platform pointer reading into app.input; the second function builds on the first and
 * stores the wheel too.
 */
#include "state/pointer_input.h"

#include "state/app_state.h"

namespace melo {

PointerState pollPointer(AppState& app) {
    const PointerState p = app.platform.pointer();
    app.input.mouseX = p.x;
    app.input.mouseY = p.y;
    app.input.mouseButtons = p.buttons;
    return p;
}

PointerState pollPointerAndWheel(AppState& app) {
    const PointerState p = pollPointer(app);
    app.input.wheel = p.wheel;
    return p;
}

}  // namespace melo
