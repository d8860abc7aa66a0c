// The waiting draft as the rest of the program sees it: dropping it, rendering it again with
// changed switches, and playing it again.
#pragma once

namespace melo {

struct AppState;

// The draft is forgotten: exists 0, lineEnd 0. Nothing is written.
void discardDraft(AppState& app);

// The same, then the Normal pointer and a full redraw, so nothing of the draft stays on screen.
void discardDraftAndRedraw(AppState& app);

// After KORREKTUR, TOL, BAS or FLA changed: renders and auditions a waiting draft again from
// its drawn line. Nothing without a draft.
void rerenderDraft(AppState& app);

// Auditions the waiting draft again (the right PLAY button, Ctrl+Space). Nothing without one.
void playDraft(AppState& app);

}  // namespace melo
