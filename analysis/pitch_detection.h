// Pitch detection of the visible window. Every redraw measures the fundamental again from the
// rising zero crossings of the filtered track (analysis/window_measurement.h), draws each
// measured period as a dot on the staff and the work track's waveform as a grey cloud, and
// refreshes the window buffers the editing engine renders from. Nothing of the measurement is
// kept except the pixels and the decaying envelope of the filtered signal, which carries over to
// the next pass.
#pragma once

#include <memory>
#include <vector>

#include "analysis/pitch_rules.h"
#include "analysis/window_measurement.h"
#include "state/app_state.h"

namespace melo {

// Draws a measurement: the waveform cloud over white pixels only, then the filtered signal
// (colour 2) and the dots (a 3 x 5 box with a black centre) in the order of their samples.
void drawWindowMeasurement(Canvas& canvas, const WindowMeasurement& measurement);

// The committed stretches of the undo history as window samples strictly inside them, for a
// window that starts at track sample startSample.
std::vector<SampleRun> keptEditsInWindow(const UndoStore& undo, long startSample);

// What the note view draws of the visible window besides its dots: the waveform cloud with the
// kept edits, and in the detail view the filtered signal.
WindowPicture notePicture(const AppState& app);

// One measuring pass over view.startSample .. + view.lengthSamples: refreshes
// windows.filteredWindow and windows.sourceWindow, measures them, draws the result, keeps the
// envelope, then draws the dotted semitone lines and the time axis. Draw the staff first.
void analyseVisibleWindow(AppState& app);

// The same pass in two halves, so the measurement runs on a worker thread while the caller
// waits or draws. start() refreshes the window buffers and starts measuring them; finish()
// waits for the worker (a condition variable, never a sleep, so the headless clock does not
// depend on it), then draws exactly what analyseVisibleWindow draws. Between the two, nothing
// may change the tracks, the window buffers, the view, the undo history or the settings.
class VisibleWindowMeasurement {
public:
    VisibleWindowMeasurement();
    ~VisibleWindowMeasurement();  // waits for a worker that was started and never finished
    VisibleWindowMeasurement(const VisibleWindowMeasurement&) = delete;
    VisibleWindowMeasurement& operator=(const VisibleWindowMeasurement&) = delete;

    void start(AppState& app);
    void finish(AppState& app);

private:
    struct Work;
    std::unique_ptr<Work> work_;
};

}  // namespace melo
