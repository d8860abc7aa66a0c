/*
 * Converts between sample positions, times and screen columns by linear scaling over the plot
 * width. The functions differ mainly in rounding, so code that must hit the same pixel has to use
 * the same one. Lengths and counts are divisors and must not be zero.
 */
#include "display/note_view_geometry.h"

#include <cmath>

#include "platform/canvas.h"

namespace melo {

namespace {
constexpr double kWidth = kPlotWidth;
}  // namespace

double columnAt(double i, double length) { return kPlotLeft + kWidth * i / length; }

long columnHalfEven(double i, double length) { return roundHalfEven(columnAt(i, length)); }

long columnNearest(double i, double length) { return roundCoordinate(columnAt(i, length)); }

// For the same i the two bar edges start from 25 and 27, so before rounding they lie two pixels
// apart.
long barLeftEdge(double i, double length) { return roundCoordinate(25.0 + kWidth * i / length); }

long barRightEdge(double i, double length) { return roundCoordinate(27.0 + kWidth * i / length); }

// Runs from column 26 at i = 0 to 26 + 772 = 798 at i = length.
long renderProgressColumn(double i, double length) { return roundHalfEven(26.0 + 772.0 * i / length); }

long firstIndexBeyond(long column, double length) {
    // Inverts the column formula at the boundary half a pixel past the column. This is only an
    // estimate, and the two loops then step to the exact first index by asking measuredColumn
    // itself.
    long k = static_cast<long>(std::ceil((static_cast<double>(column) + 0.5 - kPlotLeft) / kWidth * length));
    while (k > 0 && measuredColumn(k - 1, length) > column) --k;
    while (measuredColumn(k, length) <= column) ++k;
    return k;
}

long markerColumn(double offset, double sampleCount) { return roundHalfEven(columnOfShare(offset / sampleCount)); }

double trackSamplesForPixels(double dx, double sampleCount) { return dx / kWidth * sampleCount; }

long playCursorColumn(double positionMs, double lengthMs) {
    // Rounded down, so the cursor enters a column only once the position has reached it.
    return static_cast<long>(std::floor(columnOfShare(positionMs / lengthMs)));
}

// Multiplies before dividing, so the fraction is kept until nearestRatio rounds.
long windowIndexAt(long x, long length) { return nearestRatio((x - kPlotLeft) * length, kPlotWidth); }

// The result keeps its fraction, and an x left of the plot gives a position before startSample.
double trackSampleAt(long x, long startSample, long length) {
    return static_cast<double>(startSample) + static_cast<double>(x - kPlotLeft) / kWidth * static_cast<double>(length);
}

}  // namespace melo
