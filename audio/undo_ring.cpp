/*
 * Keeps the undo ring's indices in UndoStore. planCommit and planUndo only read the state and name
 * a slot; ringCommitted and ringUndone then move it on. Both sides go by currentSlot, so nothing
 * may change it between a plan and its matching call.
 */
#include "audio/undo_ring.h"

#include <algorithm>

namespace melo {

std::int16_t nextUndoSlot(std::int16_t slot, std::int16_t maxEntries) {
    return slot + 1 > maxEntries ? std::int16_t{1} : static_cast<std::int16_t>(slot + 1);
}

bool undoStepAvailable(const UndoStore& undo) {
    // With five slots and slot 3 written last, UNDO can read 3, 2, 1 and 5, then stops at 4.
    return undo.count != 0 && undo.currentSlot != nextUndoSlot(undo.lastWrittenSlot, undo.maxEntries);
}

SlotWrite planCommit(const UndoStore& undo, std::int32_t first, std::int32_t last) {
    return {nextUndoSlot(undo.currentSlot, undo.maxEntries), first, last};
}

void ringCommitted(UndoStore& undo, const SlotWrite& write, const SlotIdentity& identity) {
    const auto slot = static_cast<std::size_t>(write.slot);
    undo.currentSlot = write.slot;
    if (undo.count < undo.maxEntries - 1) ++undo.count;
    // Raised before it is used as the index, so the first stretch goes to entry 1.
    undo.historyCount = std::min<std::int16_t>(static_cast<std::int16_t>(undo.historyCount + 1), kMaxHistoryEntries);
    undo.historyStart[static_cast<std::size_t>(undo.historyCount)] = write.first;
    undo.historyEnd[static_cast<std::size_t>(undo.historyCount)] = write.last;
    undo.slotLength[slot] = write.last - write.first + 1;
    undo.slotStart[slot] = write.first;
    undo.slotIdentity[slot] = identity;
    undo.lastWrittenSlot = write.slot;
}

std::optional<SlotRead> planUndo(const UndoStore& undo) {
    if (!undoStepAvailable(undo)) return std::nullopt;
    const auto slot = static_cast<std::size_t>(undo.currentSlot);
    return SlotRead{undo.currentSlot, undo.slotStart[slot], undo.slotLength[slot], undo.slotIdentity[slot]};
}

void ringUndone(UndoStore& undo) {
    if (!undoStepAvailable(undo)) return;
    undo.historyCount = static_cast<std::int16_t>(std::max(undo.historyCount - 1, 0));
    --undo.count;
    // lastWrittenSlot stays put, which gives undoStepAvailable its fixed stopping point.
    undo.currentSlot = undo.currentSlot - 1 < 1 ? undo.maxEntries : static_cast<std::int16_t>(undo.currentSlot - 1);
}

}  // namespace melo
