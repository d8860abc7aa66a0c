// The bookkeeping of the undo ring as known answers: which slot each commit writes and each
// UNDO reads, and the count, the newest slot and the list of kept stretches after any sequence.
#include "audio/undo_ring.h"

#include <gtest/gtest.h>

#include <string>

namespace melo {
namespace {

// One step of a sequence: 'C' commits the stretch 100 k .. 100 k + 9 (k counting the commits
// from 1), 'U' undoes; `slot` is the slot written or read (0: none), then the state after it.
struct Step {
    char op;
    int slot;
    int count, currentSlot, historyCount;
};

void runSequence(std::int16_t maxEntries, const std::vector<Step>& steps) {
    UndoStore undo;
    undo.maxEntries = maxEntries;
    int commits = 0;
    std::vector<int> heldBy(22, 0);  // which commit each slot holds
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& s = steps[k];
        SCOPED_TRACE(testing::Message() << "step " << k + 1 << " '" << s.op << "'");
        if (s.op == 'C') {
            ++commits;
            const SlotWrite w = planCommit(undo, 100 * commits, 100 * commits + 9);
            EXPECT_EQ(w.slot, s.slot);
            ringCommitted(undo, w, SlotIdentity{.device = 1, .inode = static_cast<std::uint64_t>(commits)});
            heldBy[static_cast<std::size_t>(w.slot)] = commits;
        } else {
            const std::optional<SlotRead> r = planUndo(undo);
            EXPECT_EQ(r ? r->slot : 0, s.slot);
            if (r) {
                // The slot gives back the stretch and the file of the commit that wrote it last.
                const int commit = heldBy[static_cast<std::size_t>(r->slot)];
                EXPECT_EQ(r->start, 100 * commit);
                EXPECT_EQ(r->length, 10);
                EXPECT_EQ(r->identity.inode, static_cast<std::uint64_t>(commit));
            }
            ringUndone(undo);
        }
        EXPECT_EQ(undo.count, s.count);
        EXPECT_EQ(undo.currentSlot, s.currentSlot);
        EXPECT_EQ(undo.historyCount, s.historyCount);
        EXPECT_EQ(undoStepAvailable(undo), s.count != 0);
    }
}

TEST(UndoRing, NothingToUndoBeforeTheFirstCommit) {
    runSequence(21, {{'U', 0, 0, 0, 0}, {'C', 1, 1, 1, 1}, {'U', 1, 0, 21, 0}, {'U', 0, 0, 21, 0},
                     // The ring stands at 21 now: the next commit writes slot 1 again.
                     {'C', 1, 1, 1, 1}});
}

TEST(UndoRing, AnUndoneSlotIsWrittenAgainByTheNextCommit) {
    runSequence(21, {{'C', 1, 1, 1, 1},
                     {'C', 2, 2, 2, 2},
                     {'C', 3, 3, 3, 3},
                     {'U', 3, 2, 2, 2},
                     {'C', 3, 3, 3, 3},  // the fourth commit, in slot 3
                     {'U', 3, 2, 2, 2},
                     {'U', 2, 1, 1, 1},
                     {'U', 1, 0, 21, 0},
                     {'U', 0, 0, 21, 0}});
}

TEST(UndoRing, AWrappedRingUndoesOneStepLessThanItHasSlots) {
    // Four slots: six commits write 1 2 3 4 1 2; three steps can be undone (commits 6, 5, 4 in
    // slots 2, 1, 4); slot 3, which the next commit overwrites, is never read.
    runSequence(4, {{'C', 1, 1, 1, 1},
                    {'C', 2, 2, 2, 2},
                    {'C', 3, 3, 3, 3},
                    {'C', 4, 3, 4, 4},
                    {'C', 1, 3, 1, 5},
                    {'C', 2, 3, 2, 6},
                    {'U', 2, 2, 1, 5},
                    {'U', 1, 1, 4, 4},
                    {'U', 4, 0, 3, 3},
                    {'U', 0, 0, 3, 3},
                    // Commits go on from where the undos left the ring.
                    {'C', 4, 1, 4, 4},
                    {'C', 1, 2, 1, 5},
                    {'U', 1, 1, 4, 4}});
}

TEST(UndoRing, TheListOfKeptStretchesHolds2001AndReplacesItsNewest) {
    UndoStore undo;
    for (int k = 1; k <= 2003; ++k) ringCommitted(undo, planCommit(undo, k, k + 5), SlotIdentity{});
    EXPECT_EQ(undo.historyCount, 2001);
    EXPECT_EQ(undo.historyStart[2000], 2000);
    EXPECT_EQ(undo.historyStart[2001], 2003);  // 2002 was replaced by 2003
    EXPECT_EQ(undo.historyEnd[2001], 2008);
    EXPECT_EQ(undo.count, 20);
    // 2003 commits in 21 slots: the newest in slot 2003 - 21 * 95 = 8.
    EXPECT_EQ(undo.currentSlot, 8);
    EXPECT_EQ(undo.lastWrittenSlot, 8);
    EXPECT_EQ(undo.slotStart[8], 2003);
    EXPECT_EQ(undo.slotLength[8], 6);
    ringUndone(undo);
    EXPECT_EQ(undo.historyCount, 2000);
    EXPECT_EQ(undo.historyStart[2000], 2000);
}

}  // namespace
}  // namespace melo
