// TUNE's target note: after the user has traced the sung pitch with a line, a click on the
// wanted note turns the line into the correction that pulls the traced pitch onto that note,
// with a straight ramp into the correction before the line.
//
// Rows are screen rows of the note view; a row stands for the pitch 2^((firstY - row) /
// pixelsPerOctave) relative to the line's first point.
#pragma once

#include "platform/offset_array.h"

namespace melo {

struct AppState;

// The row the target snaps to for a pointer at row y: the nearest quarter-tone row of the note
// grid as drawn, that is the row of C3 (with the voice range's offset) plus a whole multiple of
// pixelsPerOctave / 24. Every note line of the staff is one of these rows.
float tuneSnapRow(int y, float rowC3, float pixelsPerOctave);

// Where the pointer must be while the target is chosen: between rows 50 and 630 and within
// maxShiftOctaves octaves of the line's first row. `cancel` when x lies outside the note view
// (26 to 800; outside the window x is -1).
struct TunePointer {
    bool cancel = false;
    int y = 0;
};
TunePointer tunePointerRule(int x, int y, int firstY, float maxShiftOctaves, float pixelsPerOctave);

// Turns the traced line curve[startIndex .. endIndex] into the correction onto `targetRow`:
// curve[i] := 2^((firstY - targetRow) / pixelsPerOctave) / curve[i]. Then ramps in from 1.0:
// q = floor(4200 |curve[startIndex] - 1|) + 700 samples (no further back than index 1700, and
// at least 10), a straight line from 1.0 at startIndex - q to the correction at startIndex + 10.
// Returns the new start, startIndex - q.
long applyTuneCorrection(OffsetArray<float>& curve, long startIndex, long endIndex, int firstY,
                         float targetRow, float pixelsPerOctave);

// The modal choice after a TUNE line was drawn: shows the question in the notice strip, lets
// the pointer move a bar over the snapped note rows (putting back what the bar covered), and on
// a click applies the correction, lowers editDraft.startIndex and sets editCurve.lastRatio.
// Esc or the pointer leaving the note view sideways sets editCurve.cancelled instead; the curve
// is then left as it was. The notice lines are cleared either way.
void chooseTuneTarget(AppState& app);

}  // namespace melo
