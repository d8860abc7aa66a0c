// A track put straight into an AppState for the analysis and drawing tests: work and filtered
// samples both sample(k) for k = 1..count, shown from its first sample in the F5 window.
#pragma once

#include <functional>

#include "analysis/note_grid.h"
#include "state/app_state.h"
#include "analysis/derived_sizes.h"

namespace melo::test {

inline void loadTrack(AppState& app, int rate, long count, const std::function<int(long)>& sample) {
    WorkTrack& t = app.workTrack;
    t.sampleRate = rate;
    t.sampleCount = static_cast<std::int32_t>(count);
    setDerivedSizes(app);
    t.samples.assign(static_cast<std::size_t>(count) + 501, 0);
    app.filteredTrack.samples.reset(-500, count + 500);
    for (long k = 1; k <= count; ++k) {
        const auto v = static_cast<std::int16_t>(sample(k));
        t.samples[static_cast<std::size_t>(k)] = v;
        app.filteredTrack.samples[k] = v;
    }
    app.view.startSample = 1;
    app.view.lengthSamples = app.view.zoomF5;
    app.trackLoaded = true;
    computeNoteGrid(app);
}

}  // namespace melo::test
