// Keeps a mouse press until the program has looked at it, so that a click shorter than one
// pass of a polling loop (a touchpad tap, a quick click) still acts once.
//
// A press is shown as held by every pointer query from the first one after it until the
// program next sleeps. The code that acts on buttons polls and acts without sleeping in
// between, so it always sees the press; a loop that waits for the release sleeps between its
// polls and sees it end. Both backends report buttons through this one rule.
#pragma once

namespace melo {

class ButtonLatch {
public:
    // A button went down (button bits).
    void pressed(int buttons) { pending_ |= buttons; }
    // The buttons a query reports: those held now and the presses it keeps.
    int report(int heldButtons) {
        shown_ |= pending_;
        pending_ = 0;
        return heldButtons | shown_;
    }
    // The program sleeps: presses already reported have been seen.
    void sleeping() { shown_ = 0; }
    // Presses that belonged to something else (a dialog window in front) are dropped.
    void forget() { pending_ = shown_ = 0; }

private:
    int pending_ = 0;  // pressed, not yet reported
    int shown_ = 0;    // reported since the last sleep
};

}  // namespace melo
