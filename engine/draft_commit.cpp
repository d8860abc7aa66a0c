#include "engine/draft_commit.h"

#include "audio/undo_store.h"
#include "display/redraw_screen.h"
#include "engine/draft.h"
#include "state/app_state.h"

namespace melo {

void keepDraft(AppState& app) {
    if (app.editDraft.exists) commitDraft(app);
}

void undoKeptEdit(AppState& app) {
    const bool hadDraft = app.editDraft.exists != 0;
    discardDraft(app);
    // undoLast redraws whenever it restored something (or reported why not).
    const bool undone = undoLast(app);
    if (hadDraft && !undone) redrawScreen(app);
}

}  // namespace melo
