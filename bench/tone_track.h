// The track the commit, undo, save and journal benchmarks work on: a 196 Hz tone at 12000, and
// the longest window of it on screen with its filtered copy, as after loading.
#pragma once

#include <cmath>
#include <cstdint>

#include "analysis/derived_sizes.h"
#include "analysis/filtering_pass.h"
#include "display/palette.h"
#include "display/redraw_screen.h"
#include "state/app_state.h"

namespace melo {

inline void fillToneTrack(AppState& app, int rate, long count) {
    WorkTrack& t = app.workTrack;
    t.sampleRate = rate;
    t.channels = 1;
    t.sampleCount = static_cast<std::int32_t>(count);
    setDerivedSizes(app);
    t.samples.assign(static_cast<std::size_t>(count) + 501, 0);
    app.filteredTrack.samples.reset(-500, count + 500);
    for (long k = 1; k <= count; ++k)
        t.samples[static_cast<std::size_t>(k)] =
            static_cast<std::int16_t>(std::lround(12000 * std::sin(2 * M_PI * 196.0 * static_cast<double>(k) / rate)));
}

// The longest window from the track's start, filtered and drawn; temporary files go to tempFolder.
inline void showLongestWindow(AppState& app, const std::string& tempFolder) {
    app.tempFolder = tempFolder;
    app.view.startSample = 1;
    app.view.lengthSamples = app.view.zoomF10;
    app.trackLoaded = true;
    loadVgaPalette(app.canvas);
    loadColourRamps(app.canvas);
    refilterVisibleWindow(app);
    redrawScreen(app);
}

}  // namespace melo
