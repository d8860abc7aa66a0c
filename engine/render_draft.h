// The render of a draft as the user sees it: the busy indicator and the Wait pointer, the
// progress marks while the pass runs, Esc to abandon a long render, the refusal when the edit
// would run past the window's right edge, the offset and quiet-end bars, and the audition of
// the finished draft. The pass itself is the pure renderDraftPass.
#pragma once

#include <memory>

namespace melo {

struct AppState;

// A render computed ahead on a worker thread while the screen is redrawn: the pass, the quiet
// end, the second pass and the blend, from copies of the curve and the unedited window, with
// the marks and the moments the screen would be told of them recorded. renderDraft then shows
// those marks, waits and watches for Esc exactly as it does while rendering itself, and takes
// the result. Used only when the render it is handed is the one computed ahead.
class RenderAhead {
public:
    RenderAhead();
    ~RenderAhead();
    RenderAhead(const RenderAhead&) = delete;
    RenderAhead& operator=(const RenderAhead&) = delete;

    // Starts the render of editCurve over startIndex .. endIndex (the widened line, no quiet
    // end yet). Only for SHIFT and TUNE, whose samples do not depend on the render's random
    // phase (drawn by renderDraft after the redraw, whose knobs draw random numbers too).
    void start(AppState& app, long startIndex, long endIndex);

    struct Work;

private:
    friend void renderDraft(AppState& app, RenderAhead* ahead);
    std::unique_ptr<Work> work_;
};

// Renders editCurve over editDraft.startIndex .. endIndex into draftWindow (from the drawn end
// again when a quiet end had moved it), then auditions it and leaves exists = 1. Abandoned by
// Esc (after its first 0.4 s) or refused at the right edge, it leaves no draft. With `ahead`
// started for this very render, its result is taken instead of rendering again (the same
// samples, marks, waits and keys).
void renderDraft(AppState& app, RenderAhead* ahead = nullptr);

// Makes sourceWindow the unedited view of the work track, its margins included (silence
// beyond the track's ends).
void fillSourceWindow(AppState& app);

}  // namespace melo
