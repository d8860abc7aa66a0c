// The open and save dialogs with the program's settings: one filter "WAV-Audio" / "*.WAV",
// the title chosen by dialogKind (open) or the save title, and the initial folder.
#pragma once

#include <string>

namespace melo {

struct AppState;

// Shows the dialog and waits for the user. Returns the chosen path with surrounding blanks
// removed, or "" when the user cancels. A close button pressed while the dialog was open is
// acted on when it returns: during start-up the program ends, in the main loop the exit
// question comes first (and the dialog's answer is returned when the user stays).
std::string fileDialog(AppState& app, bool save, const std::string& filterName,
                       const std::string& pattern, int filterIndex,
                       const std::string& initialFolder, const std::string& defaultExtension);

}  // namespace melo
