// The two ways the program talks to the user: the three-line message box for reports and the
// flashing two-line notice for refusals; and the exit question.
#pragma once

namespace melo {

struct AppState;

// Draws the box with messages.line1..line3 over whatever is on screen and returns at once.
void showMessageBox(AppState& app);

// Flashes messages.notice1/notice2 in the top strip, then keeps them until a key, a click, a
// pointer move of more than 100 pixels, a Shift key or 10 s; then empties and clears them.
// The window's close button ends the notice as a key does and is then acted on
// (actOnWindowClose).
void showFlashNotice(AppState& app);

// The refusal shown when the zoom is asked for while an edit waits to be kept.
void showZoomRefusedNotice(AppState& app);

// Ends the program at once when nothing is unsaved; otherwise asks, and returns only when the
// user stays (Esc).
void confirmExit(AppState& app);

// The window's close button was found while the program waited or drained the keyboard: during
// start-up the screen is cleared and the program ends at once; in the main loop the exit
// question is asked (which returns when the user stays).
void actOnWindowClose(AppState& app);

// Drains the keyboard and acts on a close button found among the keys (actOnWindowClose).
void drainKeyboardActingOnClose(AppState& app);

}  // namespace melo
