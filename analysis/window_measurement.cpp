#include "analysis/window_measurement.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "display/note_view_geometry.h"

namespace melo {

namespace {

// Which window samples lie inside a kept edit, walked in increasing order.
class KeptSamples {
public:
    explicit KeptSamples(const std::vector<SampleRun>& runs) {
        for (const SampleRun& r : runs)
            if (r.first <= r.last) runs_.emplace_back(r.first, r.last);
        std::sort(runs_.begin(), runs_.end());
    }
    // Whether sample i is inside; sets `until` to the first sample at which that may change.
    bool inside(long i, long& until) const {
        bool in = false;
        until = std::numeric_limits<long>::max();
        for (const auto& [from, to] : runs_) {
            if (from <= i && i <= to) {
                in = true;
                until = to + 1;  // overlapping runs: the walk asks again there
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

// The one walk over the window. A class only so that it may fill the cloud's private storage.
class WindowMeasurer {
public:
    static WindowMeasurement measure(const WindowSamples& window, const CrossingScanSettings& scan, int voiceRange,
                                     long envelope, const WindowPicture& picture, const ProgressReport& progress) {
        WindowMeasurement out;
        out.envelope = envelope;
        if (window.length < 1 || window.filtered == nullptr || window.source == nullptr || scan.sampleRate <= 0 ||
            scan.calibrationHz <= 0)
            return out;
        // The dots alone are what a whole track is measured for: that walk leaves out the
        // picture's work per sample.
        if (picture.filteredTrace)
            walk<true, true>(window, scan, voiceRange, picture, progress, out);
        else if (picture.waveform)
            walk<true, false>(window, scan, voiceRange, picture, progress, out);
        else
            walk<false, false>(window, scan, voiceRange, picture, progress, out);
        return out;
    }

private:
    template <bool kPicture, bool kTrace>
    static void walk(const WindowSamples& window, const CrossingScanSettings& scan, int voiceRange,
                     const WindowPicture& picture, const ProgressReport& progress, WindowMeasurement& out) {
        const long len = window.length;
        const std::int16_t* filtered = window.filtered;
        const std::int16_t* source = window.source;

        WaveformCloud& cloud = out.waveform;
        if (picture.waveform) cloud.colours_.assign(WaveformCloud::kColumns * WaveformCloud::kRows, 0);
        // The rows of the current column; a column off the screen, or a cloud not asked for,
        // is gathered into a scrap column that is not kept.
        std::array<std::uint8_t, WaveformCloud::kRows> scrap{};
        std::uint8_t* cloudColumn = scrap.data();

        CrossingScanner scanner(scan, out.envelope);
        const double lenD = static_cast<double>(len);
        const auto columnOf = [lenD](long i) { return measuredColumn(i, lenD); };
        // The column never decreases with i, so the walk only looks for the sample where the
        // next column begins instead of dividing for every sample.
        const auto firstSampleBeyond = [lenD](long column) { return firstIndexBeyond(column, lenD); };
        const auto enterColumn = [&](long x) {
            if (!picture.waveform || x < 0 || x >= WaveformCloud::kColumns) {
                cloudColumn = scrap.data();
                return;
            }
            cloudColumn = cloud.colours_.data() + x * WaveformCloud::kRows;
            cloud.first_ = std::min(cloud.first_, x);
            cloud.last_ = std::max(cloud.last_, x);
        };

        const KeptSamples kept(picture.keptEdits);
        long colourUntil = 0;
        std::uint8_t colour = WaveformCloud::kPlain;
        // Whether the colour changed inside the current column: only then can a sample meet a
        // pixel an earlier sample of the column set in another colour.
        bool twoColours = false;
        const bool report = static_cast<bool>(progress);

        constexpr long kProgressStep = 1 << 20;
        long nextReport = kProgressStep;

        long i = 1;
        long x = 0, nextColumnAt = 0;
        if constexpr (kPicture) {
            x = columnOf(2);
            nextColumnAt = firstSampleBeyond(x);
            enterColumn(x);
        }
        do {
            ++i;
            if constexpr (kPicture) {
                if (i >= nextColumnAt) {
                    x = columnOf(i);
                    nextColumnAt = firstSampleBeyond(x);
                    enterColumn(x);
                    twoColours = false;
                }
                if (i >= colourUntil) {
                    const std::uint8_t next =
                        kept.inside(i, colourUntil) ? WaveformCloud::kKept : WaveformCloud::kPlain;
                    twoColours = twoColours || next != colour;
                    colour = next;
                }
                // The waveform pixel: the first sample on it decides its colour.
                std::uint8_t& pixel = cloudColumn[(353 - WaveformCloud::kTop) - source[i] / 210];
                if (!twoColours || pixel == 0) pixel = colour;
                if constexpr (kTrace) out.filteredTrace.push_back({i, x, 353 - filtered[i] / 210});
            }

            // The decaying peaks, a rising crossing and its frequency, and the dot.
            Crossing crossing;
            const bool crossed = scanner.scan(filtered, source, i, crossing);
            if (crossed) {
                if (const std::optional<PitchDot> dot =
                        pitchDotFor(crossing.frequency, scan.filter, voiceRange,
                                    static_cast<std::int32_t>(crossing.workPeak)))
                    out.dots.push_back({i, kPicture ? x : columnOf(i), crossing, *dot});
            }
            i = scanner.after(i, crossed);
            if (report && i >= nextReport) {
                progress(static_cast<double>(i) / lenD);
                nextReport = i + kProgressStep;
            }
        } while (!CrossingScanner::ends(i, len));
        out.envelope = scanner.envelope();
    }
};

WindowMeasurement measureWindow(const WindowSamples& window, const CrossingScanSettings& scan, int voiceRange,
                                long envelope, const WindowPicture& picture, const ProgressReport& progress) {
    return WindowMeasurer::measure(window, scan, voiceRange, envelope, picture, progress);
}

}  // namespace melo
