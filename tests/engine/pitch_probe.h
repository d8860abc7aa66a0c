// What the user hears, measured: the fundamental frequency of a stretch of rendered samples,
// a pitch track over a stretch, and tones to render from (a pure sine and a sung-like tone with
// harmonics and a little vibrato).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace melo::probe {

inline constexpr double kPi = 3.14159265358979323846;

inline double cents(double hz, double referenceHz) { return 1200.0 * std::log2(hz / referenceHz); }

// Fundamental of the `frame` samples starting at `first`, between minHz and maxHz: the first
// clear minimum of the cumulative-mean-normalised difference function, refined by a parabola
// through its neighbours (accurate to a fraction of a cent on clean periodic tones).
inline double measurePitchHz(const std::function<double(long)>& sample, long first, long frame, double rate,
                             double minHz, double maxHz) {
    const long tauMin = static_cast<long>(std::floor(rate / maxHz));
    const long tauMax = static_cast<long>(std::ceil(rate / minHz)) + 1;
    const long window = frame - tauMax - 1;  // j + tau stays below frame up to tau = tauMax + 1
    std::vector<double> x(static_cast<std::size_t>(frame));
    for (long j = 0; j < frame; ++j) x[static_cast<std::size_t>(j)] = sample(first + j);
    std::vector<double> d(static_cast<std::size_t>(tauMax + 2), 0.0), dn(d.size(), 1.0);
    double running = 0.0;
    for (long tau = 1; tau <= tauMax + 1; ++tau) {
        double sum = 0.0;
        for (long j = 0; j < window; ++j) {
            const double diff = x[static_cast<std::size_t>(j)] - x[static_cast<std::size_t>(j + tau)];
            sum += diff * diff;
        }
        d[static_cast<std::size_t>(tau)] = sum;
        running += sum;
        dn[static_cast<std::size_t>(tau)] = running > 0 ? sum * tau / running : 1.0;
    }
    long best = -1;
    for (long tau = std::max(2L, tauMin); tau <= tauMax; ++tau) {
        const auto t = static_cast<std::size_t>(tau);
        if (dn[t] < 0.15 && dn[t] <= dn[t - 1] && dn[t] <= dn[t + 1]) {
            best = tau;
            break;
        }
    }
    if (best < 0) {
        best = std::max(2L, tauMin);
        for (long tau = best; tau <= tauMax; ++tau)
            if (dn[static_cast<std::size_t>(tau)] < dn[static_cast<std::size_t>(best)]) best = tau;
    }
    const auto b = static_cast<std::size_t>(best);
    const double a = d[b - 1], c = d[b], e = d[b + 1];
    const double denominator = a - 2 * c + e;
    const double shift = denominator != 0 ? 0.5 * (a - e) / denominator : 0.0;
    return rate / (static_cast<double>(best) + shift);
}

// Pitch every `hop` samples over [first, last), each measured over `frame` samples.
inline std::vector<double> pitchTrack(const std::function<double(long)>& sample, long first, long last, long hop,
                                      long frame, double rate, double minHz, double maxHz) {
    std::vector<double> track;
    for (long at = first; at + frame <= last; at += hop)
        track.push_back(measurePitchHz(sample, at, frame, rate, minHz, maxHz));
    return track;
}

// Rate in Hz of the oscillation of a track sampled every `hopSeconds`: from the first to the
// last upward crossing of its mean, each placed by linear interpolation.
inline double oscillationHz(const std::vector<double>& track, double hopSeconds) {
    double mean = 0;
    for (double v : track) mean += v;
    mean /= static_cast<double>(track.size());
    double firstCrossing = -1, lastCrossing = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < track.size(); ++i) {
        const double a = track[i - 1] - mean, b = track[i] - mean;
        if (a < 0 && b >= 0) {
            const double at = (static_cast<double>(i) - 1 + a / (a - b)) * hopSeconds;
            if (firstCrossing < 0) firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) / (lastCrossing - firstCrossing) : 0.0;
}

// A sung-like tone at `hz`: five harmonics falling in level, with a vibrato of `vibratoCents`
// at 5.5 Hz, peak amplitude about `peak`.
inline std::function<double(long)> sungTone(double hz, double rate, double vibratoCents, double peak) {
    return [=](long k) {
        const double t = static_cast<double>(k) / rate;
        // Phase of a frequency hz * 2^(vibratoCents / 1200 * sin(2 pi 5.5 t)), integrated
        // to first order.
        const double depth = hz * (std::pow(2.0, vibratoCents / 1200.0) - 1.0);
        const double phase = 2 * kPi * hz * t - depth / 5.5 * std::cos(2 * kPi * 5.5 * t);
        const double h[] = {1.0, 0.55, 0.35, 0.2, 0.1};
        double v = 0;
        for (int n = 0; n < 5; ++n) v += h[n] * std::sin((n + 1) * phase);
        return peak / 2.2 * v;
    };
}

}  // namespace melo::probe
