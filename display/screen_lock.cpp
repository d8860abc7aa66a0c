/*
 * Ownership is one number, 0 meaning free; locks are not counted, so a second request fails even
 * for the current owner.
 */
#include "display/screen_lock.h"

#include "state/app_state.h"

namespace melo {

bool lockScreenFor(AppState& app, int owner) {
    if (app.screenLockOwner != 0) return false;
    app.screenLockOwner = owner;
    app.canvas.lockScreen();
    return true;
}

void unlockScreenFor(AppState& app, int owner) {
    if (app.screenLockOwner != owner) return;
    app.screenLockOwner = 0;
    app.canvas.unlockScreen();
}

}  // namespace melo
