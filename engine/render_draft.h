// The render of a draft as the user sees it: the busy indicator and the Wait pointer, the
// progress marks while the pass runs, Esc to abandon a long render, the refusal when the edit
// would run past the window's right edge, the offset and quiet-end bars, and the audition of
// the finished draft. The pass itself is the pure renderDraftPass.
#pragma once

namespace melo {

struct AppState;

// Renders editCurve over editDraft.startIndex .. endIndex into draftWindow (from the drawn end
// again when a quiet end had moved it), then auditions it and leaves exists = 1. Abandoned by
// Esc (after its first 0.4 s) or refused at the right edge, it leaves no draft.
void renderDraft(AppState& app);

// Makes sourceWindow the unedited view of the work track, its margins included (silence
// beyond the track's ends).
void fillSourceWindow(AppState& app);

}  // namespace melo
