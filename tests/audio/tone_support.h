// Tones for the editing tests and a frequency measure of what the user would hear: the mean
// period between upward zero crossings, found with linear interpolation.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>

namespace melo::tone {

inline std::int16_t sine(double hz, long k, int rate, double amplitude = 10000) {
    return static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(k) / rate)));
}

// 0 when fewer than two upward crossings lie in the samples.
inline double measuredHz(std::span<const std::int16_t> samples, int rate) {
    double first = -1, last = -1;
    long crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const double a = samples[i - 1], b = samples[i];
        if (a < 0 && b >= 0) {
            const double at = static_cast<double>(i - 1) + (-a) / (b - a);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * rate / (last - first);
}

}  // namespace melo::tone
