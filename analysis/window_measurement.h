// The pitch measurement of one window of samples, without a canvas: the crossing scan and the
// pitch rules walk the window once and hand back, as data, the dots the note view draws, the
// pixels of the grey waveform cloud and, for the detail view, the pixels of the filtered signal.
// The note view draws the result (analysis/pitch_detection.h); the intonation report keeps its
// dots as a pitch track; an edit's draft can be measured the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/crossing_scan.h"
#include "analysis/pitch_rules.h"

namespace melo {

// Window samples first .. last (inclusive) that lie inside a kept edit: their waveform is
// drawn in the darker grey.
struct SampleRun {
    long first = 0, last = 0;
};

// The window: index 0 .. max(length, 2) of the filtered and of the work signal; `filtered` must
// also be readable CrossingScanner::halfSpan() samples beyond both ends (guard entries).
struct WindowSamples {
    const std::int16_t* filtered = nullptr;
    const std::int16_t* source = nullptr;
    long length = 0;  // the window's length in samples (view.lengthSamples)
};

// What the note view draws besides the dots: the waveform cloud, with the samples of kept
// edits in the darker grey, and in the detail view the filtered signal.
struct WindowPicture {
    bool waveform = false;
    std::vector<SampleRun> keptEdits;  // in any order, may overlap
    bool filteredTrace = false;
};

// Called now and then with the share of the work done (0 .. 1).
using ProgressReport = std::function<void(double share)>;

// One dot: a rising crossing whose frequency the pitch rules place on the staff.
struct MeasuredDot {
    long sample = 0;    // the window index at which the crossing was found
    long x = 0;         // the screen column of that window index: the dot's centre
    Crossing crossing;  // interpolated position, period, frequency, work peak
    PitchDot dot;       // row and colour
};

// The waveform cloud: for every screen column and every row 197..509 a work sample can reach,
// the colour of the first examined sample that falls there (0: none). The note view paints it
// only over white pixels.
class WaveformCloud {
public:
    static constexpr long kTop = 353 - 32767 / 210, kBottom = 353 + 32768 / 210;  // 197, 509
    static constexpr long kRows = kBottom - kTop + 1;
    static constexpr long kColumns = 950;  // the window's columns 0 .. 949

    static constexpr std::uint8_t kPlain = 7;  // palette index of the unedited waveform
    static constexpr std::uint8_t kKept = 25;  // inside a kept edit

    bool empty() const { return colours_.empty(); }
    // The columns that hold any pixel: firstColumn() .. lastColumn() (empty when first > last).
    long firstColumn() const { return first_; }
    long lastColumn() const { return last_; }
    // Colour at column x (0 .. 949) and row y (kTop .. kBottom); 0 where no sample fell.
    std::uint8_t at(long x, long y) const {
        return colours_[static_cast<std::size_t>(x * kRows + (y - kTop))];
    }

private:
    friend class WindowMeasurer;
    std::vector<std::uint8_t> colours_;  // column-major, kColumns * kRows
    long first_ = kColumns, last_ = -1;
};

// One pixel of the filtered signal in the detail view, in the order drawn.
struct TracePixel {
    long sample = 0;  // window index
    long x = 0, y = 0;
};

struct WindowMeasurement {
    std::vector<MeasuredDot> dots;         // in the order found (increasing sample)
    WaveformCloud waveform;                // empty unless asked for
    std::vector<TracePixel> filteredTrace; // empty unless asked for
    long envelope = 0;                     // the filtered envelope at the end, for the next pass
};

// Measures one window: walks i = 2, 3, ... with the skips after each crossing, until the last
// 100 samples (sample 2 is always examined), with the crossing settings `scan` (sample rate,
// pitch of A, OFFSET, filter), the staff's voiceRange (-1, 0, +1) and the filtered envelope
// carried over from the previous pass. Window index i lies in screen column
// measuredColumn(i, length) (display/note_view_geometry.h). Gives nothing for a window without samples (length < 1, no
// buffers) or a sample rate or pitch of A that is not positive.
WindowMeasurement measureWindow(const WindowSamples& window, const CrossingScanSettings& scan, int voiceRange,
                                long envelope, const WindowPicture& picture = {},
                                const ProgressReport& progress = {});

}  // namespace melo
