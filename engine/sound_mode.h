// KLANG, the sound of every render: "Band" (the tape, the default) or "Stimme" (the
// voice-keeping shift). F12 switches it, the settings file keeps it, the command line may set
// it for a run, and the window title shows Stimme.
#pragma once

#include <optional>
#include <string>

#include "state/app_state.h"

namespace melo {

// "band" or "stimme", in any case; nothing for anything else.
std::optional<SoundMode> soundModeFromName(const std::string& name);

// "Band" or "Stimme", as the settings file and the notices write it.
const char* soundModeName(SoundMode mode);

// The mode a run starts in: the command line's (app.commandLineKlang) when given, else the
// settings file's Klang line, else Band.
SoundMode startingSoundMode(const AppState& app);

// The window title for the mode: unchanged in Band, "MELODRAXIUM  -  Klang: Stimme" in Stimme.
void showSoundModeInTitle(AppState& app);

// F12: switches the mode, keeps it in the settings file, shows the title and the notice, and
// renders a waiting draft again in the new mode.
void switchSoundMode(AppState& app);

}  // namespace melo
