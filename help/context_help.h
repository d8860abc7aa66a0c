// Context help on every pass of the main loop: the element under the pointer explains itself
// in the status strip, and F1 shows its help page.
#pragma once

namespace melo {

struct AppState;

// Polls the pointer into app.input and sets app.helpTopic to the element under it. While F1
// is held (and F2 is not) shows the element's help page; otherwise writes the status help
// when the topic has changed. After a page the buttons of the click that closed it (if any)
// are left in app.input.mouseButtons.
void updateContextHelp(AppState& app);

}  // namespace melo
