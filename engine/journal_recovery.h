// Recovery of the edits of a session journal: each recorded edit is kept again through the
// ordinary SPEICHERN (commitDraft), in the view it was made in, so the undo slots, the UNDO
// count, the committed colour and SAVE are as if the user had just kept them.
#pragma once

#include <cstddef>
#include <vector>

namespace melo {

struct AppState;
struct JournalEdit;

// Whether an edit lies inside the loaded track and fits the window buffers in its view.
bool recoveredEditFits(const AppState& app, const JournalEdit& edit);

// Keeps the edits in order and returns how many were kept: all of them, or those before the
// first that does not fit or could not be kept (its undo slot could not be written: commitDraft
// has said why). The view is the one from before when it returns.
std::size_t applyRecoveredEdits(AppState& app, const std::vector<JournalEdit>& edits);

}  // namespace melo
