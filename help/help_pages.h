// Full-screen help pages drawn over the main screen: the help page of an element (F1), the
// information page, the welcome pages before the first file dialog and the accompaniment
// question. The texts are data (help_page_data.*); this module draws them and waits for the
// user to leave.
#pragma once

#include <string>
#include <string_view>

#include "help/help_page_data.h"

namespace melo {

struct AppState;

// Draws an empty page: the face in colour 115 and ten outlines darkening outwards.
void drawHelpPageFrame(AppState& app, const HelpPageFrame& frame);
// Draws one text line of a page, `rowOffset` rows below the page's first text row.
void drawHelpPageLine(AppState& app, const HelpPageFrame& frame, int rowOffset,
                      std::string_view cp437Text);
// A rule of five lines at pixel row y, between two blocks of text.
void drawHelpPageRule(AppState& app, const HelpPageFrame& frame, int y);
// Draws a whole page: frame, the lines that apply to the current state, rules.
void drawHelpPage(AppState& app, const HelpPage& page);
// The code-page-437 text of a line, with its value filled in from the state.
std::string helpPageLineText(const AppState& app, const HelpPageLine& line);

// Shows the page of app.helpTopic and returns when the user has left it.
// - An element's page stays while F1 is held and closes with the next key or click after F1
//   has been released. That key or click does nothing else: the page returns once the key and
//   the mouse buttons are up, with the keyboard buffer empty and app.input.mouseButtons 0.
//   The main screen is redrawn. A topic without a page only waits until F1 is released.
// - The information page (97) does not close on the click that opened it.
// - Topic 99 ends the program on Esc or the close button; topic 98 on the close button, and
//   sets app.accompanimentAnswer to "ja", or "nix" for Esc. Neither redraws the main screen.
void showHelpPage(AppState& app);

}  // namespace melo
