// DETUNE: the keys 1 to 9 build a random line of six segments across the left part of the
// visible window and render the window detuned along it, with the time correction off for that
// render. Pressing a key again gives a new random variant.
#pragma once

#include <array>

#include "state/app_state.h"

namespace melo {

// The detune size in screen rows (about 4.5 cents each) for the key `digit` (1 to 9):
// 2, 4, 6, 8, 10, 12, 21, 24, 27. Above 13 the doubled key value grows by half again.
int detuneAmountForKey(int digit);

// Point k (1 to 6) of the random line, from three uniform numbers in [0, 1) drawn in this
// order: its distance from row 420 is 0.4 to 1.0 times `amount` rows, below that row on the
// screen (a lower pitch) when u2 >= 0.5 and above it otherwise; its x is
// round((25 u3 + 60) k + 60), so it lies between 60 k + 60 and 85 k + 60.
struct DetunePoint {
    int x = 0, y = 0;
};
DetunePoint detunePoint(int k, int amount, double u1, double u2, double u3);

// The fixed first point of the line.
inline constexpr DetunePoint kDetuneOrigin{60, 420};

// Writes the line through kDetuneOrigin and `points` into editCurve (points, firstY,
// ratioPerSample over the segments, lastRatio) and editDraft.startIndex / endIndex, with the
// segment rules of a drawn line: each segment ends at the window index under its point, at most
// at 95 % of the window, and starts after the unclamped end of the one before (so a point left
// of its predecessor gives an empty segment).
void buildDetuneLine(AppState& app, const std::array<DetunePoint, 6>& points);

// The whole DETUNE step for the key `digit`: drops a waiting draft, builds a new random line,
// renders it (KORREKTUR off for this render, restored afterwards) and auditions it.
void renderDetune(AppState& app, int digit);

}  // namespace melo
