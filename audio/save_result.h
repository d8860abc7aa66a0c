// SAVE: the edited work track, with every kept edit as it is in memory, written to a WAV file
// chosen in the save dialog, with the plain 44-byte header. The file is written beside its
// target and renamed over it only once all of it is on disc, so a failure never harms an
// existing file of that name.
#pragma once

#include <string>

namespace melo {

struct AppState;

// The name the file is saved under: ".WAV" is appended unless the name ends in it, in any
// case.
std::string savedFileName(const std::string& chosen);

struct WorkTrack;

// Writes the track as a WAV file under `target`: a new file beside it, flushed to disc and
// renamed over it. Returns whether all of it got there; otherwise `error` holds the errno and
// any old file of that name is untouched.
bool writeSavedFile(const WorkTrack& track, const std::string& target, int& error);

// Shows the save dialog and writes the file. An existing file is replaced only after the
// answer J (or j). On success "Gespeichert" is shown, the screen redrawn and unsavedChanges
// cleared; a failure is reported in a message box and changes nothing.
void saveResult(AppState& app);

}  // namespace melo
