// The bookkeeping of the undo ring, without files or drawing: which slot a commit writes, what
// the ring and the list of kept stretches hold once the slot is written, which slot an UNDO
// reads back and what it leaves behind. The undo store (audio/undo_store.h) writes and reads the
// slot files, changes the tracks and redraws around these steps.
//
// The ring: slots 1 .. maxEntries, written one after the other and walked back by UNDO;
// `count` undo steps are available, at most maxEntries - 1, so that the slot after the newest
// commit, which the next commit overwrites, is never undone.
#pragma once

#include <cstdint>
#include <optional>

#include "state/app_state.h"

namespace melo {

// The slot after `slot` in the ring 1 .. maxEntries.
std::int16_t nextUndoSlot(std::int16_t slot, std::int16_t maxEntries);

// Whether UNDO has a slot to read: steps are counted, and the ring has not been walked back
// all the way round to the slot after the newest commit.
bool undoStepAvailable(const UndoStore& undo);

// The slot a commit writes and the stretch it keeps, track samples first .. last.
struct SlotWrite {
    std::int16_t slot = 0;
    std::int32_t first = 0, last = 0;
};
SlotWrite planCommit(const UndoStore& undo, std::int32_t first, std::int32_t last);

// Records a slot written completely, with the identity of its file: the slot becomes the
// newest, one more step can be undone (up to maxEntries - 1), and the stretch becomes the
// newest entry of the list (once the list holds kMaxHistoryEntries, the newest entry is
// replaced).
void ringCommitted(UndoStore& undo, const SlotWrite& write, const SlotIdentity& identity);

// The slot an UNDO reads back: the stretch it holds and the identity its file had when written.
struct SlotRead {
    std::int16_t slot = 0;
    std::int32_t start = 0, length = 0;  // track samples start .. start + length - 1
    SlotIdentity identity;
};
// Nothing when no step is available.
std::optional<SlotRead> planUndo(const UndoStore& undo);

// Uses up the newest step, whether its slot could be read or not: one step less, the list
// loses its newest entry, and the ring goes back to the slot before. Nothing without a step.
void ringUndone(UndoStore& undo);

}  // namespace melo
