// Signals and measurements for the engine's known-answer tests: window-shaped arrays with their
// margins, steady sung-like tones, and the pitch of rendered samples by zero crossings.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/indexed_span.h"
#include "platform/offset_array.h"

namespace melo::enginetest {

inline constexpr double kTwoPi = 6.283185307179586;

// A steady tone of `hz` with a few falling harmonics, as a held sung note, at `amplitude`.
inline void fillSteadyTone(OffsetArray<std::int16_t>& window, double hz, int rate, double amplitude = 9000.0) {
    for (long n = window.first(); n <= window.last(); ++n) {
        const double p = kTwoPi * hz * static_cast<double>(n) / rate;
        const double v = std::sin(p) + 0.45 * std::sin(2 * p + 0.3) + 0.2 * std::sin(3 * p + 1.1);
        window[n] = static_cast<std::int16_t>(std::lround(amplitude * v / 1.4));
    }
}

// Frequency of the samples from..to (inclusive) by rising zero crossings: the number of whole
// periods between the first and the last crossing over the time between them, the crossing
// instants interpolated linearly.
inline double zeroCrossingHz(const OffsetArray<std::int16_t>& s, long from, long to, int rate) {
    double first = -1.0, last = -1.0;
    long periods = -1;
    for (long n = from; n < to; ++n) {
        if (s[n] < 0 && s[n + 1] >= 0) {
            const double at = n + static_cast<double>(-s[n]) / (s[n + 1] - s[n]);
            if (first < 0) first = at;
            last = at;
            ++periods;
        }
    }
    if (periods < 1) return 0.0;
    return periods * rate / (last - first);
}

}  // namespace melo::enginetest
