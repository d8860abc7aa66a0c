// Where the pointer must go while a line is drawn. The capture polls the pointer and, after
// every poll, moves it back inside the rules: the first point lies in x 60..622 over track
// sample 10501 or later, every point in y 40..645, each further point at least 6 pixels right
// of the one before and not too far right, within the pitch range around the first point, and
// a VIBRATO line never below its first point. These are pure decisions; the capture flow
// (edit_curve_capture) does the moving, sleeping and drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "state/app_state.h"

namespace melo {

// One move of the pointer, followed by a sleep.
struct PointerStep {
    int x = 0, y = 0;
    int sleepMs = 0;
};

// The first-point rules for a pointer at (x, y). `steps` are the moves in order (the last one
// leaves the pointer at (x, y) of the result); no steps when the pointer already fits.
struct FirstPointPlacement {
    int x = 0, y = 0;
    std::vector<PointerStep> steps;
};

// The leftmost track sample the first point of a line may stand over. It bounds where the drawn
// line starts, not the first sample an edit changes: the smoothing ramps the line in over the
// 800 samples before that point and the rendered stretch is widened by as much, so samples
// from about 9700 on can change, and a TUNE line reaches further left still.
inline constexpr double kFirstEditableSample = 10501.0;

// Whether some x in 60..622 stands over track sample 10501 or later; when not, no line can
// start in this view.
bool firstPointPossible(long startSample, long lengthSamples);

// Applies the first-point rules; call only when firstPointPossible.
FirstPointPlacement placeFirstPoint(int x, int y, long startSample, long lengthSamples);

enum class PointPhase { Waiting, Held };

// What the rules of a further point see.
struct PointRuleInput {
    int x = 0, y = 0;         // the polled pointer
    int k = 1;                // number of the point, 1..20
    PointPhase phase = PointPhase::Waiting;
    int previousX = 0;        // x of point k - 1
    std::int32_t firstY = 0;
    double rangeRows = 0;     // allowed distance from firstY in rows (octaves x pixelsPerOctave)
    bool vibrato = false;
};

// The first rule that fits, as pointer moves. The moves take effect at the next poll: the
// position this poll stands for stays the polled one, except that a push-back to the right
// counts it 6 pixels further right at once. `checked` is true when no placement rule had to
// act, the case in which the capture tests Shift.
struct PointRuleResult {
    int x = 0, y = 0;
    std::vector<PointerStep> steps;
    bool checked = false;
};

PointRuleResult applyPointRules(const PointRuleInput& in);

// The allowed distance from the first point in octaves: maxShiftOctaves, doubled while Ctrl
// is held, for every tool. (A deep VIBRATO line can swing the speed factor down to 0 or
// below; the renderer holds such a step at 0.05, see vibratoStep.)
double pointRangeOctaves(float maxShiftOctaves, bool ctrlHeld);

}  // namespace melo
