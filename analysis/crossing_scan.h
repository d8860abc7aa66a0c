// The zero-crossing measurement of the fundamental, without any drawing: the decaying peaks of
// the filtered and of the work signal, the rising-crossing test against the OFFSET level, the
// interpolated crossing position and the frequency since the previous crossing, and the skip
// to the next sample worth testing. The note view draws its dots from it and the intonation
// report writes its pitch track from it, so both measure exactly the same periods.
//
// Everything here is inline: it runs once per sample in the redraw of the longest window.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "platform/rounding.h"
#include "state/app_state.h"

namespace melo {

// A float factor as an exact fraction m / 2^shift, so that nearest(v * factor), halves to
// even, of a 16-bit integer v is taken in integer arithmetic: the product of v and the 24-bit
// significand is exact, and so is its rounding. It gives what rounding the (exact) double
// product gives, with a shorter chain of dependent steps in the per-sample loop.
class ExactFactor {
public:
    explicit ExactFactor(float factor) {
        int exponent = 0;
        const double significand = std::frexp(static_cast<double>(factor), &exponent);
        m_ = std::llround(std::ldexp(significand, 24));
        shift_ = 24 - exponent;
        if (shift_ > 62) {  // |v * factor| < 1/4 for every 16-bit v: always 0
            m_ = 0;
            shift_ = 1;
        } else if (shift_ < 1) {
            m_ <<= (1 - shift_);
            shift_ = 1;
        }
    }
    long nearest(long v) const {
        const std::int64_t p = static_cast<std::int64_t>(v) * m_;
        const std::int64_t halfBelow = (std::int64_t{1} << (shift_ - 1)) - 1;
        return static_cast<long>((p + halfBelow + ((p >> shift_) & 1)) >> shift_);
    }

private:
    std::int64_t m_ = 0;
    int shift_ = 1;
};

// The factors of the decaying peaks (0.997, 0.998, 0.9985 as float32) lie in [0.5, 1), so each
// is exactly m / 2^24; nearest(v * factor) is then taken with a fixed shift.
class DecayFactor {
public:
    explicit DecayFactor(float factor) : m_(std::llround(std::ldexp(static_cast<double>(factor), 24))) {}
    long nearest(long v) const {
        const std::int64_t p = static_cast<std::int64_t>(v) * m_;
        return static_cast<long>((p + ((std::int64_t{1} << 23) - 1) + ((p >> 24) & 1)) >> 24);
    }

private:
    std::int64_t m_;
};

// The per-pass constants of the measurement.
struct CrossingScanSettings {
    long sampleRate = 44100;
    std::int32_t calibrationHz = 440;  // the pitch of A
    float noteOffset = 0.0f;           // the crossing level as a share of the filtered envelope
    DetectionFilter filter = DetectionFilter::Umit;
};

// One rising crossing.
struct Crossing {
    double position = 0.0;  // window index of the interpolated zero crossing
    double period = 0.0;    // samples since the previous crossing (from 0 for the first)
    float frequency = 0.0f; // sampleRate * 440 / calibrationHz / period, as the staff draws it
    long workPeak = 0;      // the decaying peak of the work signal at the crossing
};

// Walks one window of len samples: i = 1; then repeatedly i + 1 is tested with scan(), i moves
// on with after(), until ends(i, len). Reads filtered[i - w .. i + w] and source[i].
class CrossingScanner {
public:
    // `envelope`: the filtered envelope carried over from the previous pass.
    CrossingScanner(const CrossingScanSettings& s, long envelope)
        : halfSpan_(static_cast<long>(std::floor(static_cast<double>(s.sampleRate) * 2.1 / 44100.0))),
          frequencyScale_(s.sampleRate * 440 / s.calibrationHz),
          decay_(s.sampleRate <= 50000 ? 0.997f : s.sampleRate <= 79000 ? 0.998f : 0.9985f),
          noteOffset_(s.noteOffset),
          levelIsZero_(s.noteOffset == 0.0f),
          longSkip_(s.filter == DetectionFilter::Bass || s.filter == DetectionFilter::Mann ||
                    s.filter == DetectionFilter::Umit),
          shortSkip_(static_cast<double>(s.sampleRate) / 22000.0),
          extraSkip_(static_cast<double>(s.sampleRate) / 3000.0),
          envelope_(envelope) {}

    static constexpr long kUnexaminedTail = 100;  // the last samples of a window never examined

    long halfSpan() const { return halfSpan_; }
    long envelope() const { return envelope_; }
    long workPeak() const { return workPeak_; }

    // Updates both peaks with sample i and tests for a rising crossing there.
    // Always inlined, as is scanAt: a call per sample costs more than the test itself.
    [[gnu::always_inline]] bool scan(const std::int16_t* filtered, const std::int16_t* source, long i, Crossing& out) {
        return scanAt(filtered + i, source + i, i, out);
    }

    // The same test where filteredAtI and sourceAtI point at sample i of the window (for a
    // window held in blocks): reads filteredAtI[-w .. w] and sourceAtI[0].
    [[gnu::always_inline]] bool scanAt(const std::int16_t* filteredAtI, const std::int16_t* sourceAtI, long i,
                                       Crossing& out) {
        envelope_ = decay_.nearest(std::max(envelope_, static_cast<long>(std::abs(filteredAtI[0]))));
        workPeak_ = decay_.nearest(std::max(workPeak_, static_cast<long>(std::abs(sourceAtI[0]))));

        const long level = levelIsZero_ ? 0 : noteOffset_.nearest(envelope_);
        const long w = halfSpan_;
        const long before = filteredAtI[-w], after = filteredAtI[w];
        if (!(before - level < -20 && after - level > 20)) return false;

        // The zero crossing, interpolated over the 2w + 1 samples of the test from the base
        // i - 2, and the frequency since the previous one.
        const double pos = static_cast<double>(i - 2) + static_cast<double>(2 * w + 1) *
                                                            static_cast<double>(-before) /
                                                            static_cast<double>(after - before);
        const double period = pos - previousCrossing_;
        out.position = pos;
        out.period = period;
        out.frequency = period != 0.0 ? static_cast<float>(static_cast<double>(frequencyScale_) / period)
                                      : std::numeric_limits<float>::infinity();
        out.workPeak = workPeak_;
        previousCrossing_ = pos;
        return true;
    }

    // The index the pass goes on from after testing i: i itself, or after a crossing at i the
    // skip past it; the pass then tests the index after that. The crossing test spans 2w + 1
    // samples, so the next test comes no earlier than that after this one: a shorter skip would
    // find the same crossing again a fraction of a sample earlier and lengthen the next period.
    [[gnu::always_inline]] long after(long i, bool crossedAtI) const {
        if (!crossedAtI) return i;
        long j = nearestFast(static_cast<double>(i) + shortSkip_);
        if (longSkip_) j = nearestFast(static_cast<double>(j) + extraSkip_);
        return std::max(j, i + 2 * halfSpan_);
    }

    // Whether the pass ends once it stands at i (as after() gave it) in a window of len samples.
    static bool ends(long i, long len) { return i > len - kUnexaminedTail; }

private:
    long halfSpan_;
    long frequencyScale_;
    DecayFactor decay_;
    ExactFactor noteOffset_;
    bool levelIsZero_;
    bool longSkip_;
    double shortSkip_;
    double extraSkip_;
    long envelope_;
    long workPeak_ = 0;
    double previousCrossing_ = 0.0;
};

}  // namespace melo
