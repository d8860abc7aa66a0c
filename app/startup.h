// Start-up: from the opened window to the loaded work file and the accompaniment offer.
#pragma once

#include <string>

namespace melo {

struct AppState;

// Runs the whole start-up; returns when the state is ready for the main loop, or ends the
// program.
void runStartup(AppState& app);

// The folder the first open dialog starts in when no settings file names one: the program's
// folder, or for an installed program (PREFIX/bin) PREFIX/share/melodraxium/ where DEMO.WAV lies.
std::string firstRunFolder(const std::string& programFolder);

// The folder line of the settings file (state/settings_file.h). Returns the folder, or "".
// Writing it keeps the file's other settings.
std::string readSettingsFile(AppState& app);
void writeSettingsFile(AppState& app, const std::string& folder);

// The 7-second start screen; ends early on any key, and the program on the close button.
void startScreen(AppState& app);

// Chooses, checks and loads the work file. Returns true when it is loaded, false when the
// header was rejected or the file could not be read as audio (the player cannot open it, or
// it cannot be read after its checks) and start-up begins again at the start screen; every
// other failure ends the program.
bool intakeWorkFile(AppState& app);

}  // namespace melo
