// The status-line help: two lines in the notice strip explaining the element under the
// pointer, and the pointer shape that shows whether the element can be clicked.
#pragma once

#include <string>

namespace melo {

struct AppState;

// The two notice lines (code-page-437 text) for a topic, prefixes included. `hasText` is false
// for a topic without a help text; the lines are then the bare prefixes.
struct StatusHelpLines {
    std::string line1, line2;
    bool hasText = false;
};
StatusHelpLines statusHelpLines(const AppState& app, int topic);

// Whether the topic is one of the switches that only the tape render uses (KORREKTUR, TOL, BAS,
// FLA, LEI) while the sound is Stimme: the status help and F1 then say so.
bool switchActsOnBandOnly(const AppState& app, int topic);

// Whether the element of the topic is clickable now, so the pointer turns into a hand.
bool statusHelpWantsHand(const AppState& app, int topic);

// Writes the notice lines for app.helpTopic (topic::None while it is empty), draws them, sets the pointer shape and records
// the topic in lastHelpTopic.
void showStatusHelp(AppState& app);

}  // namespace melo
