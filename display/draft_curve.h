// The curve of a waiting draft over the note view: dots along the drawn ratio, white marks on
// them, and the stretch that a quiet end point added behind the drawn line in its own colour.
// Nothing is drawn over the right panel (x 800 and beyond).
#pragma once

namespace melo {

struct AppState;

// Row of a ratio relative to the line's first point: round(firstY - log2(ratio) * pixelsPerOctave).
long curveRow(const AppState& app, float ratio);

// Draws the curve of editDraft.startIndex .. endIndex in steps of 15; does nothing without a
// draft.
void plotDraftCurve(AppState& app);

}  // namespace melo
