// The media player as the program uses it: files opened under an alias and driven by short
// command words. Used to measure lengths and to play auditions.
#pragma once

#include <string>

#include "platform/platform.h"

namespace melo {

struct AppState;

inline constexpr const char* kPlayerAlias = "Musike_P";

// Closes whatever is open, opens the file and sets milliseconds as the time format. Returns
// the player's error code (0 = success); a failed open shows only as a length of 0. The
// audition file is opened with LinkPolicy::Refuse.
int mciOpen(AppState& app, const std::string& path, const std::string& alias,
            LinkPolicy links = LinkPolicy::Follow);

// The command word is trimmed and lower-cased, the alias used in capitals:
// "play"/"on"/"an", "close"/"off"/"aus", "stop" return 0; "length"/"len" and
// "position"/"pos" return the whole number of milliseconds; anything else does nothing and
// returns 0.
long mciCommand(AppState& app, const std::string& word, const std::string& alias);

}  // namespace melo
