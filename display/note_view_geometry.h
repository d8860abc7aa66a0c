// Where the samples of the visible window lie on the screen. The note view's plot spans
// x = 26 to 800: window index i (0 .. view.lengthSamples) lies at x = 26 + 774 · i / length,
// and a column x stands for window index round((x - 26) · length / 774). Each drawing rounds
// that x in its own way; every rounding in use has its function here, computed exactly as the
// drawing has always computed it, so that no pixel moves. The position bar and the audition's
// position line spread the whole track or the whole playback over the same 774 pixels.
#pragma once

#include "platform/rounding.h"

namespace melo {

inline constexpr int kPlotLeft = 26;    // x of window index 0
inline constexpr int kPlotRight = 800;  // x of the window's last index
inline constexpr int kPlotWidth = kPlotRight - kPlotLeft;  // 774

// --- From a window index to a column: 26 + 774 · i / length -----------------------------------

// Not rounded (the canvas rounds where it is drawn): the drawn line's dots, the TUNE bar.
double columnAt(double i, double length);
// Rounded halves to even: the dots of a waiting draft's curve.
long columnHalfEven(double i, double length);
// Rounded halves away from zero, as the canvas rounds: the time-offset bars, a jump marker.
long columnNearest(double i, double length);
// The edges of a bar around a stretch, one pixel outside the stretch's columns, rounded halves
// away from zero: 25 + 774 · i / length and 27 + 774 · i / length (the quiet end's bars, the
// marker of a forward jump of the tolerant search).
long barLeftEdge(double i, double length);
long barRightEdge(double i, double length);

// The renderer's progress column, round(26 + 772 · i / length) halves to even: it spreads the
// window over 772 pixels, not the plot's 774.
long renderProgressColumn(double i, double length);

// --- From a share of the plot's width to a column: share · 774 + 26 --------------------------

// The share (i / length, a position in the track or in the playback) is divided out first;
// the pitch measurement, the position bar and the audition's position line place x so.
inline double columnOfShare(double share) { return share * static_cast<double>(kPlotWidth) + kPlotLeft; }

// The column of window index i in the pitch measurement's waveform and dots:
// nearest(i / length · 774 + 26), halves to even. Inline: it runs once per column of the walk.
inline long measuredColumn(long i, double length) {
    return nearestFast(columnOfShare(static_cast<double>(i) / length));
}
// The first window index whose measuredColumn lies beyond `column`: the walk's next column
// begins there. Starts from the ceiling of the column's right edge and corrects by a step.
long firstIndexBeyond(long column, double length);

// The position bar's marker edge for a track offset (startSample - 1, or that plus the window's
// length): nearest(offset / sampleCount · 774 + 26), halves to even.
long markerColumn(double offset, double sampleCount);
// The track samples that dx pixels of the position bar stand for: dx / 774 · sampleCount.
double trackSamplesForPixels(double dx, double sampleCount);

// The audition's position line: positionMs / lengthMs · 774 + 26, rounded down.
long playCursorColumn(double positionMs, double lengthMs);

// --- From a column to a window index ----------------------------------------------------------

// Window index under column x: round((x - 26) · length / 774), halves to even, exactly.
long windowIndexAt(long x, long length);
// The track sample under column x, not rounded: startSample + (x - 26) / 774 · length.
double trackSampleAt(long x, long startSample, long length);

}  // namespace melo
