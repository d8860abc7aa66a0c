// The main loop: after start-up the program polls the keyboard, the held keys, the pointer,
// the buttons and the wheel, and carries out the first input that matches, in a fixed order.
// Most keys act as clicks at a fixed place, so a key and its button share one path.
#pragma once

namespace melo {

struct AppState;

// Runs until the program ends (inside it or inside the exit question).
[[noreturn]] void runMainLoop(AppState& app);

// One cycle: drops a key that arrived while the last action ran, waits for the buttons to
// be released (at most 0.2 s), then runs idle passes until one leads to a click.
void runCycle(AppState& app);

// One idle pass; returns true when it ended in dispatchClick (the cycle is over).
bool runIdlePass(AppState& app);

// Carries out the action of the first screen rectangle that contains input.mouseX/mouseY,
// with the buttons in input.mouseButtons; nothing for a point outside all of them.
void dispatchClick(AppState& app);

}  // namespace melo
