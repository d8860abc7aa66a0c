// The undo store: before a kept edit overwrites a stretch of the work track, the stretch's
// previous samples of the work track and of the filtered copy go into a numbered slot file of
// the temporary folder; UNDO reads the newest slot back into both tracks and deletes it. The
// slots form a ring of undo.maxEntries, so once it has wrapped the oldest edits can no longer
// be undone. There is no redo.
//
// A slot file holds n 16-bit little-endian samples of the work track followed by the n
// matching samples of the filtered track, n = slotLength of the slot, covering work-track
// indices slotStart .. slotStart + n - 1.
#pragma once

#include <cstdint>
#include <string>

namespace melo {

struct AppState;
struct UndoStore;

// tempFolder + "/MELODRAXIUM-UNDO--V13--" + slot + the copy's name suffix + ".BUF".
std::string undoFilePath(const AppState& app, int slot);

// The slot after `slot` in the ring 1 .. maxEntries.
std::int16_t nextUndoSlot(std::int16_t slot, std::int16_t maxEntries);

// Whether UNDO has a slot to read: steps are counted, and the ring has not been walked back
// all the way round to the slot after the newest commit.
bool undoStepAvailable(const UndoStore& undo);

// Keeps the waiting draft (editDraft.startIndex .. endIndex of draftWindow) in the work
// track: writes the slot, copies the draft in, filters the visible window again, records the
// stretch in the history, sets unsavedChanges and redraws. When the slot cannot be written
// completely, nothing changes: the draft stays waiting and a message box says why.
void commitDraft(AppState& app);

// Restores the newest kept stretch in both tracks, deletes its slot and redraws; filters the
// track again around the stretch with the current kernel so that its edges agree with it.
// Does nothing without a step to undo. A slot that cannot be read completely, or whose file
// is no longer the one the commit wrote (removed, replaced, changed), restores nothing, stays,
// and is reported in a message box; its step is dropped all the same, so the next UNDO reaches
// the older edits. Always waits 10 ms at the end.
void undoLast(AppState& app);

}  // namespace melo
