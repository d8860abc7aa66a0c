// The recovery question after loading: a session journal of this work file holds kept edits
// that were never saved (the program was killed, crashed, or ended through the exit question
// without SAVE). J keeps them again as if the user had just kept them, N discards them, the
// window's close button ends the program and leaves the journal for the next start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "help/help_page_data.h"

namespace melo {

struct AppState;

inline constexpr HelpPageFrame kRecoveryPageFrame{40, 55, 710, 223};

struct RecoveryPageLine {
    int rowOffset;
    std::string text;  // code page 437
};

// The page's lines for `count` edits, the last made at `lastTimeText`, in the file `workPath`
// (upper case, as shown elsewhere).
std::vector<RecoveryPageLine> recoveryPageLines(std::size_t count, const std::string& lastTimeText,
                                                const std::string& workPath);

enum class RecoveryAnswer { None, Recover, Discard, Close };
// What a key read on the page means: J or j, N or n, the close button; any other key nothing.
RecoveryAnswer recoveryAnswerFor(const std::string& key);

// Called once the work file is loaded and filtered and the accompaniment question answered:
// looks for a journal of exactly this file and asks. A journal of this path that no longer
// fits the file is not applied: a message says so and it is kept aside under a dated name.
void offerJournalRecovery(AppState& app);

}  // namespace melo
