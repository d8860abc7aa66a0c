#include "analysis/pitch_detection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "analysis/crossing_scan.h"
#include "display/note_view.h"
#include "display/time_axis.h"
#include "platform/rounding.h"

namespace melo {

namespace {

constexpr int kWhite = 31;
constexpr std::uint8_t kWaveformColour = 7;
constexpr std::uint8_t kCommittedWaveformColour = 25;
constexpr int kDetailColour = 2;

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
        // The window buffers, the source the editing engine renders from.
        std::copy_n(app.filteredTrack.samples.at(s0), len + 1, app.windows.filteredWindow.at(0));
        std::copy_n(app.workTrack.samples.data() + s0, len + 1, app.windows.sourceWindow.at(0));
        const std::int16_t* filtered = app.windows.filteredWindow.at(0);
        const std::int16_t* source = app.windows.sourceWindow.at(0);

        // Values that hold for the whole pass.
        const DetectionFilter filter = detectionFilterOf(app.settings.detectionFilter);
        CrossingScanner scanner({.sampleRate = fs,
                                 .calibrationHz = app.settings.calibrationHz,
                                 .noteOffset = app.settings.noteOffset,
                                 .filter = filter},
                                app.filteredEnvelope);
        const int voiceRange = app.settings.voiceRange;
        const bool detail = app.view.detailMode;
        const double lenD = static_cast<double>(len);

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

        long i = 1;
        long x = columnOf(2);
        long nextColumnAt = firstSampleBeyond(x);
        do {
            ++i;
            // The waveform pixel of sample i; a column is drawn once the next one begins.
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

            // The decaying peaks, a rising crossing and its frequency.
            Crossing crossing;
            const bool crossed = scanner.scan(filtered, source, i, crossing);
            if (crossed) {
                // The pitch dot of the crossing.
                if (const std::optional<PitchDot> dot =
                        pitchDotFor(crossing.frequency, filter, voiceRange,
                                    static_cast<std::int32_t>(crossing.workPeak))) {
                    const double xd = static_cast<double>(x), yd = dot->row;
                    canvas.fillBox(xd - 1, yd - 2, xd + 1, yd + 2, dot->colour);
                    canvas.setPixel(xd, yd, 0);
                }
            }
            // After a crossing, skip past it.
            i = scanner.after(i, crossed);
        } while (!CrossingScanner::ends(i, len));
        column.draw(canvas, x);
        app.filteredEnvelope = static_cast<std::int16_t>(scanner.envelope());
    }

    // Over the dots: the dotted semitone lines, then the time axis.
    drawSemitoneDots(app);
    drawTimeAxis(app);
}

}  // namespace melo
