// The pitch dots behind two editing aids: the dots of the track as the note view shows them
// (TUNE points follow them), and the dots of a rendered draft over its stretch, measured the
// same way on the draft filtered as the track is, and shown in their own colour while the
// draft waits. Both use the note view's own measurement (analysis/window_measurement.h).
#pragma once

#include <thread>
#include <vector>

#include "state/app_state.h"

namespace melo {

// The centres of the dots the note view draws for the visible window, measured from the
// window buffers as the last redraw left them and the filtered envelope that redraw began with.
std::vector<ScreenPoint> shownPitchDots(const AppState& app, long envelopeBefore);

// Measures the draft's pitch on a worker thread: started once the draft window holds the
// render, collected when the audition has begun. Everything it reads is copied at the start.
class DraftPitchMeasurement {
public:
    DraftPitchMeasurement() = default;
    ~DraftPitchMeasurement();
    DraftPitchMeasurement(const DraftPitchMeasurement&) = delete;
    DraftPitchMeasurement& operator=(const DraftPitchMeasurement&) = delete;

    // The draft of editDraft.startIndex .. endIndex in windows.draftWindow.
    void start(const AppState& app);
    // The centres of the draft's dots inside its stretch, in the order found; empty when
    // nothing was started.
    std::vector<ScreenPoint> collect();

private:
    std::thread worker_;
    std::vector<ScreenPoint> dots_;
};

// Measures at once (the same result as start and collect).
std::vector<ScreenPoint> measureDraftPitch(const AppState& app);

}  // namespace melo
