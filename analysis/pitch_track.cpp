#include "analysis/pitch_track.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "analysis/parallel_filter.h"
#include "analysis/pitch_rules.h"
#include "analysis/window_measurement.h"

namespace melo {

std::vector<PitchPoint> measurePitchTrack(const std::int16_t* filtered, const std::int16_t* source, long count,
                                          const CrossingScanSettings& settings, int voiceRange,
                                          const ProgressReport& progress) {
    std::vector<PitchPoint> points;
    if (count < 3 || settings.sampleRate <= 0 || settings.calibrationHz <= 0) return points;
    // The note view's window index i is track index startSample + i; the whole track is the
    // window from startSample 1, so window index i is sample i of the file (counted from 0).
    const WindowMeasurement m =
        measureWindow({filtered, source, count - 1}, settings, voiceRange, 0, WindowPicture{}, progress);
    const double rate = static_cast<double>(settings.sampleRate);
    points.reserve(m.dots.size());
    for (const MeasuredDot& d : m.dots)
        points.push_back({d.crossing.position / rate, rate / d.crossing.period, d.crossing.workPeak});
    return points;
}

namespace {

// One block of the window, i = first .. first + length - 1, with what the crossing test reads
// around it. In sample terms (sample d of the track at window index d), the filtered track
// holds at d the kernel's output over samples d - N .. d + N for d = N - 1 .. count - 1 (the
// program's outputs N .. sampleCount, whose track counts from 1), and 0 elsewhere.
class WindowBlock {
public:
    WindowBlock(long length, int halfLength, long halfSpan)
        : length_(length), n_(halfLength), w_(halfSpan),
          samples_(static_cast<std::size_t>(length + 2 * (w_ + n_))),
          filtered_(static_cast<std::size_t>(length + 2 * w_)) {}

    // Reads the samples of the block at `first` and starts filtering them on the workers.
    void start(long first, const SampleBlockReader& read, long count, const PreparedKernel& kernel, int threads) {
        first_ = first;
        read(samplesFirst(), static_cast<long>(samples_.size()), samples_.data());
        std::fill(filtered_.begin(), filtered_.end(), std::int16_t{0});
        const long low = std::max(first - w_, static_cast<long>(n_) - 1);
        const long high = std::min(first + length_ - 1 + w_, count - 1);
        outputs_ = std::max(high - low + 1, 0L);
        if (outputs_ > 0)
            workers_ = std::make_unique<FilterWorkers>(samples_.data() + (low - samplesFirst()),
                                                       filtered_.data() + (low - filteredFirst()), high - low + 1,
                                                       kernel, threads);
    }

    // Waits until the block is filtered.
    void finish() {
        if (!workers_) return;
        workers_->waitUntilDone(outputs_);
        workers_.reset();
    }

    long first() const { return first_; }
    long end() const { return first_ + length_; }
    const std::int16_t* filteredAt(long i) const { return filtered_.data() + (i - filteredFirst()); }
    const std::int16_t* sampleAt(long i) const { return samples_.data() + (i - samplesFirst()); }

private:
    long samplesFirst() const { return first_ - w_ - n_; }
    long filteredFirst() const { return first_ - w_; }

    long length_;
    long n_, w_;
    long first_ = 0;
    long outputs_ = 0;
    std::vector<std::int16_t> samples_, filtered_;
    std::unique_ptr<FilterWorkers> workers_;
};

}  // namespace

std::vector<PitchPoint> measurePitchTrackInBlocks(const SampleBlockReader& read, long count,
                                                  const PreparedKernel& kernel,
                                                  const CrossingScanSettings& settings, int voiceRange, int threads,
                                                  const ProgressReport& progress, long blockSamples) {
    std::vector<PitchPoint> points;
    if (count < 3 || settings.sampleRate <= 0 || settings.calibrationHz <= 0) return points;
    const long len = count - 1;
    CrossingScanner scanner(settings, 0);
    const double rate = static_cast<double>(settings.sampleRate);
    // A skip after a crossing moves on by far less than this, so the next index to test always
    // lies in the block after the current one.
    blockSamples = std::max(blockSamples, 4096L);
    // The pass ends once i > len - 100, so it never tests an index beyond this (except the
    // first, 2, which it always tests).
    const long lastTested = len - CrossingScanner::kUnexaminedTail + 1;
    WindowBlock blocks[2] = {WindowBlock(blockSamples, kernel.halfLength, scanner.halfSpan()),
                             WindowBlock(blockSamples, kernel.halfLength, scanner.halfSpan())};
    int current = 0;
    blocks[current].start(2, read, count, kernel, threads);
    long i = 1;
    for (;;) {
        WindowBlock& block = blocks[current];
        WindowBlock& next = blocks[1 - current];
        const bool more = block.end() <= lastTested;
        if (more) next.start(block.end(), read, count, kernel, threads);  // filtered while this one is scanned
        block.finish();
        bool ended = false;
        while (i + 1 < block.end()) {
            ++i;
            Crossing crossing;
            const bool crossed = scanner.scanAt(block.filteredAt(i), block.sampleAt(i), i, crossing);
            if (crossed && pitchDotFor(crossing.frequency, settings.filter, voiceRange,
                                       static_cast<std::int32_t>(crossing.workPeak))) {
                points.push_back({crossing.position / rate, rate / crossing.period, crossing.workPeak});
            }
            i = scanner.after(i, crossed);
            if (CrossingScanner::ends(i, len)) {
                ended = true;
                break;
            }
        }
        if (progress) progress(ended ? 1.0 : static_cast<double>(i) / static_cast<double>(len));
        if (ended || !more) break;
        current = 1 - current;
    }
    return points;
}

double semitonesAboveC3(double frequencyHz, double calibrationHz) {
    return 21.0 + 12.0 * std::log2(frequencyHz / calibrationHz);
}

NotePitch nearestNote(double frequencyHz, double calibrationHz) {
    const double n = semitonesAboveC3(frequencyHz, calibrationHz);
    const double note = std::floor(n + 0.5);
    return {static_cast<int>(note), 100.0 * (n - note)};
}

}  // namespace melo
