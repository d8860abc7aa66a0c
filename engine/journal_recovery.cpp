#include "engine/journal_recovery.h"

#include <algorithm>

#include "audio/undo_store.h"
#include "display/redraw_screen.h"
#include "engine/draft.h"
#include "state/app_state.h"
#include "state/session_journal.h"

namespace melo {

bool recoveredEditFits(const AppState& app, const JournalEdit& e) {
    const long n = static_cast<long>(e.samples.size());
    const long a = static_cast<long>(e.firstSample) - e.viewStart, b = a + n - 1;
    const WindowBuffers& w = app.windows;
    return n >= 1 && e.firstSample >= 1 && e.firstSample + n - 1 <= app.workTrack.sampleCount &&
           e.viewLength >= 1 && e.viewLength <= app.view.zoomF10 && w.sourceWindow.contains(a) &&
           w.sourceWindow.contains(b) && w.filteredWindow.contains(a) && w.filteredWindow.contains(b) &&
           w.draftWindow.contains(a) && w.draftWindow.contains(b) && app.filteredTrack.samples.contains(e.firstSample) &&
           app.filteredTrack.samples.contains(e.firstSample + n - 1);
}

std::size_t applyRecoveredEdits(AppState& app, const std::vector<JournalEdit>& edits) {
    const std::int32_t viewStart = app.view.startSample, viewLength = app.view.lengthSamples;
    // The edits are in the journal already: keeping them again writes no records.
    app.journal.replaying = true;
    std::size_t kept = 0;
    for (const JournalEdit& e : edits) {
        if (!recoveredEditFits(app, e)) break;
        app.view.startSample = e.viewStart;
        app.view.lengthSamples = e.viewLength;
        redrawScreen(app);  // the window buffers of this view, as when the edit was drawn
        const auto n = static_cast<std::int32_t>(e.samples.size());
        const std::int32_t a = e.firstSample - e.viewStart;
        // What the undo slot takes: both tracks as they are before the edit over its stretch,
        // also where the stretch runs on past the visible window.
        for (std::int32_t i = 0; i < n; ++i) {
            const std::int32_t sample = e.firstSample + i;
            app.windows.sourceWindow[a + i] = app.workTrack.samples[static_cast<std::size_t>(sample)];
            app.windows.filteredWindow[a + i] = app.filteredTrack.samples[sample];
        }
        std::copy(e.samples.begin(), e.samples.end(), app.windows.draftWindow.at(a));
        app.editDraft.startIndex = a;
        app.editDraft.endIndex = a + n - 1;
        app.editDraft.lineEnd = 0;
        app.editDraft.exists = 1;
        commitDraft(app);
        if (app.editDraft.exists != 0) {
            discardDraft(app);
            break;
        }
        ++kept;
    }
    app.journal.replaying = false;
    app.view.startSample = viewStart;
    app.view.lengthSamples = viewLength;
    redrawScreen(app);
    return kept;
}

}  // namespace melo
