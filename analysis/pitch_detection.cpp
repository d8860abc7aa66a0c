#include "analysis/pitch_detection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "display/note_view.h"
#include "display/time_axis.h"
#include "platform/rounding.h"

namespace melo {

namespace {

constexpr int kWhite = 31;
constexpr std::uint8_t kWaveformColour = 7;
constexpr std::uint8_t kCommittedWaveformColour = 25;
constexpr int kDetailColour = 2;

// v rounded to the nearest integer, halves to even, like roundHalfEven but without a library
// call: adding and taking away 1.5 * 2^52 leaves v rounded in the current (round-to-nearest-
// even) mode. Exact for |v| < 2^51; used in the per-sample loop, where a call per sample
// would cost more than the rest of the loop.
inline long nearestFast(double v) {
    constexpr double kShift = 6755399441055744.0;  // 1.5 * 2^52
    return static_cast<long>((v + kShift) - kShift);
}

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

// The waveform pixels of one column. A pixel is drawn only while it is white, so the first
// sample that falls on it decides its colour and later ones change nothing. The samples of a
// column are gathered and drawn when the pass moves to the next column, or before the colour
// changes inside a column. That gives the same pixels as drawing each sample at once:
// whatever else the pass draws in the meantime (pitch dots, the filtered signal of the detail
// view) is drawn unconditionally and never white, so a waveform pixel under it ends in its
// colour either way.
class WaveformColumn {
public:
    static constexpr long kTop = 353 - 32767 / 210, kBottom = 353 + 32768 / 210;  // 197, 509

    void add(long y, std::uint8_t colour) { marks_[static_cast<std::size_t>(y)] = colour; }
    // Draws the gathered pixels at x as vertical runs over white pixels, and starts afresh.
    void draw(Canvas& canvas, long x) {
        if (x < 0 || x >= Canvas::kWidth) return clear();
        const std::uint8_t* pixels = canvas.pixels();
        long runStart = -1, runColour = 0;
        const auto endRun = [&](long y) {
            if (runStart >= 0) canvas.fillBox(x, runStart, x, y - 1, static_cast<int>(runColour));
            runStart = -1;
        };
        for (long y = kTop; y <= kBottom; ++y) {
            const std::uint8_t colour = marks_[static_cast<std::size_t>(y)];
            const bool paint =
                colour != 0 && pixels[static_cast<std::size_t>(y * Canvas::kWidth + x)] == kWhite;
            if (!paint || colour != runColour) endRun(y);
            if (paint && runStart < 0) {
                runStart = y;
                runColour = colour;
            }
        }
        endRun(kBottom + 1);
        clear();
    }
    void clear() { std::fill(marks_.begin() + kTop, marks_.begin() + kBottom + 1, std::uint8_t{0}); }

private:
    std::array<std::uint8_t, Canvas::kHeight> marks_{};
};

// Which window samples lie strictly inside a committed stretch, walked in increasing order.
class CommittedSamples {
public:
    CommittedSamples(const UndoStore& undo, long s0) {
        // The list fills entries 1 .. historyCount.
        const std::size_t last = std::min<std::size_t>(
            static_cast<std::size_t>(std::max<int>(undo.historyCount, 0)),
            std::min(undo.historyStart.size(), undo.historyEnd.size()) - 1);
        for (std::size_t k = 1; k <= last; ++k) {
            // first < s0 + i < last
            const long from = static_cast<long>(undo.historyStart[k]) - s0 + 1;
            const long to = static_cast<long>(undo.historyEnd[k]) - s0 - 1;
            if (from <= to) runs_.emplace_back(from, to);
        }
        std::sort(runs_.begin(), runs_.end());
    }
    // Whether sample i is inside; sets `until` to the first sample at which that may change.
    bool inside(long i, long& until) const {
        bool in = false;
        until = std::numeric_limits<long>::max();
        for (const auto& [from, to] : runs_) {
            if (from <= i && i <= to) {
                in = true;
                until = to + 1;  // overlapping runs: the pass asks again there
                break;
            }
            if (from > i) until = std::min(until, from);
        }
        return in;
    }

private:
    std::vector<std::pair<long, long>> runs_;
};

}  // namespace

DetectionFilter detectionFilterOf(float setting) {
    const long i = std::clamp(roundHalfEven(setting), 0L, 5L);
    return static_cast<DetectionFilter>(i);
}

bool isHighFilter(float setting) { return setting >= 3.0f; }

std::optional<PitchDot> pitchDotFor(float f, DetectionFilter filter, int voiceRange,
                                    std::int32_t workPeak) {
    if (workPeak < 1000) return std::nullopt;  // quieter notes are not shown
    // The interpolation can put a crossing before the one measured last; such a period says
    // nothing, and a logarithm cannot be taken of it.
    if (!(f > 0.0f)) return std::nullopt;
    const bool high = filter == DetectionFilter::Hmit || filter == DetectionFilter::Frau ||
                      filter == DetectionFilter::Hoch;
    if (high) f = f / 2.0f;
    float low = 0.0f, top = 0.0f;
    switch (filter) {
        case DetectionFilter::Bass: low = 0.0f, top = 230.0f; break;
        case DetectionFilter::Mann: low = 0.0f, top = 320.0f; break;
        case DetectionFilter::Umit: low = 50.0f, top = 420.0f; break;
        case DetectionFilter::Hmit: low = 50.0f, top = 270.0f; break;
        case DetectionFilter::Frau: low = 55.0f, top = 370.0f; break;
        case DetectionFilter::Hoch: low = 110.0f, top = 470.0f; break;
    }
    if (f < low || f > top) return std::nullopt;

    if (voiceRange == -1) f = static_cast<float>(f / 1.4983);
    if (voiceRange == 1) f = static_cast<float>(f * 1.4983);

    int tag = 0;
    if (f < 86.0f) {
        f = 2.0f * f;
        tag = 40;
        // Still under the staff: it would be drawn over the position bar.
        if (f < 86.0f) return std::nullopt;
    }
    if (f > 445.0f) {
        f = f / 2.0f;
        tag = 80;
        if (f > 350.0f) f = f / 2.0f;
    }
    const long shade = roundHalfEven(32780.0 / (workPeak + 10) * 1.2 + 78.0);
    const long row = roundHalfEven(2365.0 - 381.0 * std::log(static_cast<double>(f)));
    return PitchDot{static_cast<int>(row), static_cast<int>(shade + tag)};
}

void analyseVisibleWindow(AppState& app) {
    Canvas& canvas = app.canvas;
    const long fs = app.workTrack.sampleRate;
    const long len = app.view.lengthSamples;
    const long s0 = app.view.startSample;
    const long w = static_cast<long>(std::floor(static_cast<double>(fs) * 2.1 / 44100.0));

    // The filtered track exists once a file is loaded and filtered; until then, or for a
    // window the buffers do not hold, there is nothing to measure.
    const bool measurable =
        fs > 0 && len > 0 && s0 >= 0 && app.filteredTrack.samples.contains(s0) &&
        app.filteredTrack.samples.contains(s0 + len) &&
        static_cast<long>(app.workTrack.samples.size()) > s0 + len &&
        app.windows.filteredWindow.contains(std::min(-w, 0L)) &&
        app.windows.filteredWindow.contains(std::max(len, 2L) + w) &&
        app.windows.sourceWindow.contains(0) && app.windows.sourceWindow.contains(std::max(len, 2L));

    if (measurable) {
        // 1. The window buffers, the source the editing engine renders from.
        std::copy_n(app.filteredTrack.samples.at(s0), len + 1, app.windows.filteredWindow.at(0));
        std::copy_n(app.workTrack.samples.data() + s0, len + 1, app.windows.sourceWindow.at(0));
        const std::int16_t* filtered = app.windows.filteredWindow.at(0);
        const std::int16_t* source = app.windows.sourceWindow.at(0);

        // 2. Per-pass values.
        double previousCrossing = 0.0;
        long workPeak = 0;
        const long frequencyScale = fs * 440 / app.settings.calibrationHz;
        const DecayFactor decay(fs <= 50000 ? 0.997f : fs <= 79000 ? 0.998f : 0.9985f);
        const ExactFactor noteOffset(app.settings.noteOffset);
        const bool levelIsZero = app.settings.noteOffset == 0.0f;
        const DetectionFilter filter = detectionFilterOf(app.settings.detectionFilter);
        const bool longSkip = filter == DetectionFilter::Bass || filter == DetectionFilter::Mann ||
                              filter == DetectionFilter::Umit;
        const int voiceRange = app.settings.voiceRange;
        const bool detail = app.view.detailMode;
        const double lenD = static_cast<double>(len);
        const double shortSkip = static_cast<double>(fs) / 22000.0;
        const double extraSkip = static_cast<double>(fs) / 3000.0;

        // x of window sample i. It never decreases with i, so the loop only looks for the
        // sample where the next column begins instead of dividing for every sample.
        const auto columnOf = [lenD](long i) {
            return nearestFast(static_cast<double>(i) / lenD * 774.0 + 26.0);
        };
        const auto firstSampleBeyond = [&](long column) {
            long k = static_cast<long>(
                std::ceil((static_cast<double>(column) + 0.5 - 26.0) / 774.0 * lenD));
            while (k > 0 && columnOf(k - 1) > column) --k;
            while (columnOf(k) <= column) ++k;
            return k;
        };

        WaveformColumn column;
        const CommittedSamples committed(app.undo, s0);
        long colourUntil = 0;
        std::uint8_t colour = kWaveformColour;

        long envelope = app.filteredEnvelope;
        long i = 1;
        long x = columnOf(2);
        long nextColumnAt = firstSampleBeyond(x);
        do {
            ++i;
            // 4. Waveform pixel.
            if (i >= nextColumnAt) {
                column.draw(canvas, x);
                x = columnOf(i);
                nextColumnAt = firstSampleBeyond(x);
            }
            if (i >= colourUntil) {
                const std::uint8_t next =
                    committed.inside(i, colourUntil) ? kCommittedWaveformColour : kWaveformColour;
                if (next != colour) column.draw(canvas, x);  // the pixels tried so far keep theirs
                colour = next;
            }
            column.add(353 - source[i] / 210, colour);
            if (detail)
                canvas.setPixel(static_cast<double>(x), static_cast<double>(353 - filtered[i] / 210),
                                kDetailColour);

            // 5. and 6. Decaying peaks of the filtered and of the work signal.
            envelope = decay.nearest(std::max(envelope, static_cast<long>(std::abs(filtered[i]))));
            workPeak = decay.nearest(std::max(workPeak, static_cast<long>(std::abs(source[i]))));

            // 7. and 8. A rising crossing of the level.
            const long level = levelIsZero ? 0 : noteOffset.nearest(envelope);
            const long before = filtered[i - w], after = filtered[i + w];
            if (!(before - level < -20 && after - level > 20)) continue;

            // 9. Position of the zero crossing, interpolated, and the frequency since the last.
            const double pos = static_cast<double>(i - 2) +
                               static_cast<double>(2 * w + 1) * static_cast<double>(-before) /
                                   static_cast<double>(after - before);
            const double period = pos - previousCrossing;
            const float f = period != 0.0
                                ? static_cast<float>(static_cast<double>(frequencyScale) / period)
                                : std::numeric_limits<float>::infinity();
            previousCrossing = pos;

            // 10. The dot.
            if (const std::optional<PitchDot> dot =
                    pitchDotFor(f, filter, voiceRange, static_cast<std::int32_t>(workPeak))) {
                const double xd = static_cast<double>(x), yd = dot->row;
                canvas.fillBox(xd - 1, yd - 2, xd + 1, yd + 2, dot->colour);
                canvas.setPixel(xd, yd, 0);
            }

            // 11. Skip ahead. The crossing test spans 2w + 1 samples, so the next test comes no
            // earlier than that after this one: a shorter skip would find the same crossing
            // again a fraction of a sample earlier and lengthen the next period.
            const long crossingAt = i;
            i = nearestFast(static_cast<double>(i) + shortSkip);
            if (longSkip) i = nearestFast(static_cast<double>(i) + extraSkip);
            i = std::max(i, crossingAt + 2 * w);
        } while (!(i > len - 100));
        column.draw(canvas, x);
        app.filteredEnvelope = static_cast<std::int16_t>(envelope);
    }

    // 12. Over the dots: the dotted semitone lines, then the time axis.
    drawSemitoneDots(app);
    drawTimeAxis(app);
}

}  // namespace melo
