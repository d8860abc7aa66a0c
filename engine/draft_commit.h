// Keeping and undoing edits as the main loop sees them: SPEICHERN (Enter or its button) keeps
// a waiting draft in the work track; UNDO (Backspace or its button) drops a waiting draft and
// restores the newest kept stretch.
#pragma once

namespace melo {

struct AppState;

// Keeps the waiting draft (commitDraft); does nothing without one.
void keepDraft(AppState& app);

// Drops a waiting draft, then undoes the newest kept edit (undoLast). When nothing could be
// undone the screen is still redrawn for the dropped draft, so that its curve and the buttons
// that belonged to it go.
void undoKeptEdit(AppState& app);

}  // namespace melo
