// The screen lock shared by the full redraw (owner 1) and the position drag (owner 5): a
// routine locks only when nobody holds the lock and unlocks only while it is still the owner,
// so nested redraws never show a half-drawn screen.
#pragma once

namespace melo {

struct AppState;

inline constexpr int kLockByRedraw = 1;
inline constexpr int kLockByPositionDrag = 5;

// Locks the screen for `owner` if it is not locked; returns whether this call locked it.
bool lockScreenFor(AppState& app, int owner);
// Unlocks the screen if `owner` holds the lock.
void unlockScreenFor(AppState& app, int owner);

}  // namespace melo
