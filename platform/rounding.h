// Rounding as the program does it everywhere: to the nearest integer, halves to even.
#pragma once

#include <cmath>

namespace melo {

// v rounded to the nearest integer, halves to even.
inline long roundHalfEven(double v) {
    const double r = std::nearbyint(v);  // the default rounding mode rounds halves to even
    return static_cast<long>(r);
}

// v rounded to the nearest integer, halves to even, like roundHalfEven but without a library
// call: adding and taking away 1.5 * 2^52 leaves v rounded in the current (round-to-nearest-
// even) mode. Exact for |v| < 2^51; for loops that run once per sample, where a call per sample
// would cost more than the rest of the loop.
inline long nearestFast(double v) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    return static_cast<long>((v + kShift) - kShift);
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
