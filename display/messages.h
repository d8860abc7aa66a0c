// The two ways the program talks to the user: the three-line message box for reports and the
// flashing two-line notice for refusals; and the exit question.
#pragma once

#include <string>

namespace melo {

struct AppState;

// Draws the box with messages.line1..line3 over whatever is on screen and returns at once.
void showMessageBox(AppState& app);
// The same with these three lines (code-page-437 text; an empty line is left out), which the
// box keeps as messages.line1..line3.
void showMessageBox(AppState& app, const std::string& line1, const std::string& line2, const std::string& line3);

// What becomes of the key that ends the wait of a report.
enum class KeyAfterReport {
    Stays,                // in the keyboard buffer, for the next step to read
    DrainedActingOnClose  // drained, so that it does nothing else; a close of the window still acts
};

// A report: the box with these lines, then a wait of waitForMs that a key ends early.
void showReport(AppState& app, const std::string& line1, const std::string& line2, const std::string& line3,
                int waitForMs, KeyAfterReport after = KeyAfterReport::Stays);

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
