// The waiting draft as the rest of the program sees it: dropping it (discardDraft, with the
// state records, so that every floor drops it the same way), rendering it again with changed
// switches, and playing it again.
#pragma once

#include "state/app_state.h"

namespace melo {

// discardDraft, then the Normal pointer and a full redraw, so nothing of the draft stays on screen.
void discardDraftAndRedraw(AppState& app);

// After KORREKTUR, TOL, BAS or FLA changed: renders and auditions a waiting draft again from
// its drawn line. Nothing without a draft.
void rerenderDraft(AppState& app);

// Auditions the waiting draft again (the right PLAY button, Ctrl+Space). Nothing without one.
void playDraft(AppState& app);

}  // namespace melo
