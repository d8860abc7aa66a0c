// Full-screen help pages drawn over the main screen: the welcome pages before the first file
// dialog (topic 99) and the accompaniment question (topic 98).
#pragma once

#include <string_view>

namespace melo {

struct AppState;

// The frame of a page: left x0, top y0, width w, height h.
struct HelpPageFrame {
    int x0, y0, w, h;
};

// Draws an empty page: the face in colour 115 and ten outlines darkening outwards.
void drawHelpPageFrame(AppState& app, const HelpPageFrame& frame);
// Draws one text line of a page, `rowOffset` rows below the page's first text row.
void drawHelpPageLine(AppState& app, const HelpPageFrame& frame, int rowOffset,
                      std::string_view cp437Text);
// A rule of five lines at pixel row y, between two blocks of text.
void drawHelpPageRule(AppState& app, const HelpPageFrame& frame, int y);

// Shows the page of app.helpTopic and returns when the user has left it. Topic 99 ends the
// program on Esc or the close button; topic 98 on the close button, and sets
// app.accompanimentAnswer to "ja", or "nix" for Esc.
void showHelpPage(AppState& app);

}  // namespace melo
