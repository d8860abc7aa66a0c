// Rounding as the program does it everywhere: to the nearest integer, halves to even.
#pragma once

#include <cmath>

namespace melo {

// v rounded to the nearest integer, halves to even.
inline long roundHalfEven(double v) {
    const double r = std::nearbyint(v);  // the default rounding mode rounds halves to even
    return static_cast<long>(r);
}

// numerator / denominator (denominator > 0) rounded to the nearest integer, halves to even,
// computed exactly.
inline long nearestRatio(long numerator, long denominator) {
    long q = numerator / denominator, r = numerator % denominator;
    if (r < 0) r += denominator, --q;  // floor division
    if (2 * r > denominator || (2 * r == denominator && (q % 2 != 0))) ++q;
    return q;
}

}  // namespace melo
