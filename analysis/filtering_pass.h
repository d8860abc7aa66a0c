// Keeping the filtered copy of the work track that pitch detection reads: the whole track
// filtered behind a progress panel (after loading, after a filter change, on Ctrl+F), and the
// visible stretch filtered again after an edit was committed.
#pragma once

#include <string>

namespace melo {

struct AppState;

// Outputs between two looks at the clock and the keyboard during the pass.
inline constexpr long kFilteringProgressStep = 16384;

struct FilteringPassOptions {
    int threads = 0;  // worker threads; 0: one per hardware thread
};

// Filters workTrack.samples into filteredTrack.samples[N .. sampleCount] with the current
// detection kernel, behind the panel for filteredTrack.passMode. Sets preview.limiterGain to
// 1.8 and view.startSample to 1. Any key pauses the pass; Esc there ends the program (after the
// exit question when there are unsaved changes).
void runFilteringPass(AppState& app);
void runFilteringPass(AppState& app, const FilteringPassOptions& options);

// Filters the visible stretch again: filteredTrack.samples[startSample + i] for
// i = N .. lengthSamples - N, from a copy of the work track in windows.refilterWindow. Resets
// filteredEnvelope. Shows the wait pointer meanwhile.
void refilterVisibleWindow(AppState& app);

// Filters filteredTrack.samples[j] again from the work track for j = first .. last, limited to
// the outputs a whole pass writes (N .. sampleCount), with the current kernel. Used after
// samples were put back into the work track, so that their surroundings agree with them.
void refilterTrackStretch(AppState& app, long first, long last);

// The work track's path (UTF-8) as the panel draws it: in code page 437, with a blank on each
// side, and shortened to its first 12 characters, "....", and the path's last 74 characters
// when longer than 90 characters.
std::string filteringPanelPathText(const std::string& path);

}  // namespace melo
