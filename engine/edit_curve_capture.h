// Drawing a control line with the mouse while a Shift key is held: up to 21 clicked points,
// kept inside the drawing rules by moving the pointer, joined by straight segments in the
// ratio domain; then the tail back to 1, the smoothing, and the render of the draft.
#pragma once

namespace melo {

struct AppState;
class IncrementalSmoothing;

// Where a line comes from, for the few steps of the finish that differ.
enum class LineSource {
    Drawn,   // clicked by the user: tail dots, normal pointer while rendering
    Detune,  // the random DETUNE line: no tail dots, Wait pointer, the SPEICHERN reminder
};

// Captures one line (SHIFT, VIBRATO or TUNE) and renders it. Without a Shift key held it only
// drops the draft and redraws. Ends without a draft when the line is cancelled (Shift released
// before the second point: screen redrawn) or the pointer leaves the window. When no first
// point can lie over track sample 10501 or later in this view, a notice says so and no line
// is started.
void captureEditCurve(AppState& app);

// Sets the whole curve to 1.0 and empties the point table: every line starts from there, so
// that whatever index the renderer's read position reaches holds a defined ratio.
void beginEditCurve(AppState& app);

// The common end of a line held in ratioPerSample[startIndex .. endIndex] with lastRatio:
// the tail, the smoothing, the widening by the smoothing margin, the plot and the render.
// `smoothing`, when given, holds the averages taken while the line was drawn.
void finishEditCurve(AppState& app, LineSource source = LineSource::Drawn, IncrementalSmoothing* smoothing = nullptr);

}  // namespace melo
