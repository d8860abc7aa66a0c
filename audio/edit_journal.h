// The session journal as the keeping, undoing and saving of edits use it: one call each, which
// writes the record (state/session_journal.h) and, when the journal cannot be written, says so
// once in a message box. The work goes on either way.
#pragma once

#include <cstdint>
#include <string>

namespace melo {

struct AppState;

// A kept edit: workTrack.samples[first .. first + count - 1], made in the current view.
void recordKeptEdit(AppState& app, std::int32_t first, std::int32_t count);

// An UNDO step over workTrack.samples[first .. first + count - 1]; `restored` false when it
// could not read its slot and left the track as it was.
void recordUndo(AppState& app, std::int32_t first, std::int32_t count, bool restored);

// SAVE wrote the track to `savedPath`: nothing is unsaved, the journal goes.
void recordSaved(AppState& app, const std::string& savedPath);

}  // namespace melo
