/*
 * Drops, re-renders or replays the waiting draft; the latter two return at once unless
 * editDraft.exists is 1.
 */
#include "engine/draft.h"

#include "audio/preview_file.h"
#include "audio/preview_playback.h"
#include "display/cursor_shape.h"
#include "display/draft_curve.h"
#include "display/redraw_screen.h"
#include "engine/render_draft.h"
#include "state/app_state.h"

namespace melo {

// The draft is discarded before the redraw, so the screen is rebuilt from a state without it.
void discardDraftAndRedraw(AppState& app) {
    discardDraft(app);
    setCursorShape(app, CursorShape::Normal);
    redrawScreen(app);
}

void rerenderDraft(AppState& app) {
    if (app.editDraft.exists != 1) return;
    app.platform.sleepMs(40);
    plotDraftCurve(app);
    renderDraft(app);
}

void playDraft(AppState& app) {
    if (app.editDraft.exists != 1) return;
    writePreviewFile(app, 2);
    playPreview(app);
}

}  // namespace melo
