// Segments, tail and moving average of the edit curve.
//
// Exactness of the fast average: each output is the float sum of its 1601 inputs added one by
// one in index order, starting from 0, then divided by 1601. The block kernel keeps one float
// accumulator per output in a vector lane and adds input k of every lane at step k, so every
// lane performs exactly the additions of the literal loop in the same order; vector float
// additions and divisions round like scalar ones (no contraction, no reassociation), so the
// results are bit-identical whatever the lane count or the thread that took a block.
#include "engine/curve_smoothing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/processor_count.h"

namespace melo {

void fillEditSegment(IndexedSpan<float> curve, long segmentStart, long endIndex, float fromRatio, float toRatio) {
    if (endIndex < segmentStart) return;
    if (endIndex == segmentStart) {
        if (curve.contains(endIndex)) curve[endIndex] = toRatio;
        return;
    }
    const double span = static_cast<double>(endIndex - segmentStart);
    const long first = std::max(segmentStart, curve.first()), last = std::min(endIndex, curve.last());
    for (long i = first; i <= last; ++i) {
        const double v = (static_cast<double>(endIndex - i) * fromRatio + static_cast<double>(i - segmentStart) * toRatio) / span;
        curve[i] = static_cast<float>(v);
    }
}

long editTailLength(float lastRatio) {
    const double r = std::isfinite(lastRatio) ? static_cast<double>(lastRatio) : 1.0;
    const double length = std::floor(1700.0 * std::fabs(r - 1.0) + 1700.0);
    return std::min(length, 32767.0) > 0 ? static_cast<long>(std::min(length, 32767.0)) : 0;
}

long fillEditTail(IndexedSpan<float> curve, long endIndex, float lastRatio) {
    const long length = editTailLength(lastRatio);
    const long tailStart = endIndex + 1, newEnd = endIndex + length;
    const double span = static_cast<double>(newEnd - tailStart);  // length - 1, at least 1699
    const long first = std::max(tailStart, curve.first()), last = std::min(newEnd, curve.last());
    for (long i = first; i <= last; ++i) {
        const double fraction = static_cast<double>(newEnd - i) / span;
        curve[i] = static_cast<float>(1.0 + (static_cast<double>(lastRatio) - 1.0) * std::pow(fraction, 1.7));
    }
    return newEnd;
}

namespace {

// The inputs of a smoothing run: copy[c] is the curve at index base + c (1.0 beyond the
// curve's range), and output o (index base + 800 + o) averages copy[o .. o + 1600].
struct SmoothingRun {
    std::vector<float> copy;
    long base = 0;
    long outputs = 0;
};

// Sets everything outside the line to 1.0 and copies the inputs of the average.
SmoothingRun prepareSmoothing(IndexedSpan<float> curve, long startIndex, long endIndex) {
    for (long i = curve.first(); i <= curve.last(); ++i)
        if (i < startIndex || i > endIndex) curve[i] = 1.0f;
    SmoothingRun run;
    run.base = startIndex - kSmoothingMargin;
    const long lastInput = endIndex + kSmoothingMargin;
    if (lastInput < run.base) return run;
    run.copy.assign(static_cast<std::size_t>(lastInput - run.base + 1), 1.0f);
    const long first = std::max(run.base, curve.first()), last = std::min(lastInput, curve.last());
    if (first <= last) std::memcpy(run.copy.data() + (first - run.base), curve.at(first), sizeof(float) * (last - first + 1));
    run.outputs = static_cast<long>(run.copy.size()) - (kSmoothingLength - 1);
    return run;
}

float literalAverage(const float* in) {
    float sum = 0.0f;
    for (long k = 0; k < kSmoothingLength; ++k) sum += in[k];
    return sum / static_cast<float>(kSmoothingLength);
}

typedef float Lanes8 __attribute__((vector_size(32)));
constexpr long kLanes = 8;
constexpr long kVectorsPerBlock = 4;  // independent accumulators hide the adder's latency
constexpr long kBlock = kLanes * kVectorsPerBlock;

inline __attribute__((always_inline)) void addLanes(Lanes8& acc, const float* p) {
    Lanes8 v;
    std::memcpy(&v, p, sizeof v);
    acc += v;
}

// Averages outputs [from, to) of `in` into out[from ..], 32 outputs per block.
inline __attribute__((always_inline)) void averageBlocksKernel(const float* in, float* out, long from, long to) {
    const Lanes8 divisor = Lanes8{} + static_cast<float>(kSmoothingLength);
    long o = from;
    for (; o + kBlock <= to; o += kBlock) {
        Lanes8 a0{}, a1{}, a2{}, a3{};
        const float* p = in + o;
        for (long k = 0; k < kSmoothingLength; ++k, ++p) {
            addLanes(a0, p);
            addLanes(a1, p + 8);
            addLanes(a2, p + 16);
            addLanes(a3, p + 24);
        }
        a0 /= divisor, a1 /= divisor, a2 /= divisor, a3 /= divisor;
        std::memcpy(out + o, &a0, sizeof a0);
        std::memcpy(out + o + 8, &a1, sizeof a1);
        std::memcpy(out + o + 16, &a2, sizeof a2);
        std::memcpy(out + o + 24, &a3, sizeof a3);
    }
    for (; o < to; ++o) out[o] = literalAverage(in + o);
}

void averageBlocksPortable(const float* in, float* out, long from, long to) { averageBlocksKernel(in, out, from, to); }

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx"))) void averageBlocksAvx(const float* in, float* out, long from, long to) {
    averageBlocksKernel(in, out, from, to);
}
#endif

void averageBlocks(const float* in, float* out, long from, long to) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx) return averageBlocksAvx(in, out, from, to);
#endif
    averageBlocksPortable(in, out, from, to);
}

// Outputs per worker thread below which another thread does not pay for itself.
constexpr long kOutputsPerThread = 65536;

int smoothingThreads(long outputs, int requested) {
    return requested > 0 ? requested : defaultSmoothingThreadCount(outputs);
}

void storeOutputs(IndexedSpan<float> curve, const SmoothingRun& run, const std::vector<float>& out) {
    const long firstOut = run.base + kSmoothingHalfWidth;
    const long first = std::max(firstOut, curve.first()), last = std::min(firstOut + run.outputs - 1, curve.last());
    if (first <= last) std::memcpy(curve.at(first), out.data() + (first - firstOut), sizeof(float) * (last - first + 1));
}

}  // namespace

int defaultSmoothingThreadCount(long outputs) {
    const long usable = usableProcessorCount();
    return static_cast<int>(std::clamp(outputs / kOutputsPerThread, 1L, std::min(usable, 8L)));
}

void smoothEditCurve(IndexedSpan<float> curve, long startIndex, long endIndex, int threads) {
    SmoothingRun run = prepareSmoothing(curve, startIndex, endIndex);
    if (run.outputs <= 0) return;
    std::vector<float> out(static_cast<std::size_t>(run.outputs));
    const int count = std::min<long>(smoothingThreads(run.outputs, threads), (run.outputs + kBlock - 1) / kBlock);
    if (count <= 1) {
        averageBlocks(run.copy.data(), out.data(), 0, run.outputs);
    } else {
        // Contiguous shares, each a whole number of blocks except the last.
        const long share = (run.outputs / count + kBlock - 1) / kBlock * kBlock;
        std::vector<std::thread> workers;
        for (int t = 1; t < count; ++t) {
            const long from = std::min(run.outputs, t * share);
            const long to = t == count - 1 ? run.outputs : std::min(run.outputs, (t + 1) * share);
            try {
                workers.emplace_back(averageBlocks, run.copy.data(), out.data(), from, to);
            } catch (const std::system_error&) {
                averageBlocks(run.copy.data(), out.data(), from, to);  // no thread to be had: do it here
            }
        }
        averageBlocks(run.copy.data(), out.data(), 0, std::min(run.outputs, share));
        for (auto& w : workers) w.join();
    }
    storeOutputs(curve, run, out);
}

namespace {

// Averages outputs [from, to) of `in` into `out` on up to `threads` threads, this one included.
void averageOutputs(const float* in, float* out, long from, long to, int threads) {
    const long outputs = to - from;
    if (outputs <= 0) return;
    const int count = std::min<long>(smoothingThreads(outputs, threads), (outputs + kBlock - 1) / kBlock);
    if (count <= 1) return averageBlocks(in, out, from, to);
    const long share = (outputs / count + kBlock - 1) / kBlock * kBlock;
    std::vector<std::thread> workers;
    for (int t = 1; t < count; ++t) {
        const long a = std::min(to, from + t * share);
        const long b = t == count - 1 ? to : std::min(to, from + (t + 1) * share);
        try {
            workers.emplace_back(averageBlocks, in, out, a, b);
        } catch (const std::system_error&) {
            averageBlocks(in, out, a, b);
        }
    }
    averageBlocks(in, out, from, std::min(to, from + share));
    for (auto& w : workers) w.join();
}

}  // namespace

IncrementalSmoothing::~IncrementalSmoothing() { join(); }

void IncrementalSmoothing::join() {
    if (worker_.joinable()) worker_.join();
}

void IncrementalSmoothing::begin(IndexedSpan<const float> curve, long startIndex) {
    join();
    begun_ = true;
    finished_ = false;
    startIndex_ = startIndex;
    base_ = startIndex - kSmoothingMargin;
    // Room for every input a line in this curve can have (beyond the curve they count as 1.0).
    const long lastInput = std::max(curve.last(), startIndex) + kSmoothingMargin;
    copy_.assign(static_cast<std::size_t>(lastInput - base_ + 1), 1.0f);
    out_.assign(copy_.size(), 0.0f);
    fixed_ = startIndex - 1;
    computed_ = 0;
}

void IncrementalSmoothing::fixedUpTo(IndexedSpan<const float> curve, long lastFixed) {
    if (!begun_ || finished_) return;
    lastFixed = std::min(lastFixed, base_ + static_cast<long>(copy_.size()) - 1);
    if (lastFixed <= fixed_) return;
    join();  // the worker reads only inputs up to fixed_, but one job at a time keeps it simple
    for (long i = fixed_ + 1; i <= lastFixed; ++i)
        copy_[static_cast<std::size_t>(i - base_)] = curve.contains(i) ? curve[i] : 1.0f;
    fixed_ = lastFixed;
    // Output o reads copy_[o .. o + 1600]: ready once its last input is fixed.
    const long ready = fixed_ - base_ - (kSmoothingLength - 1) + 1;
    if (ready <= computed_) return;
    const long from = computed_;
    computed_ = ready;
    try {
        worker_ = std::thread(averageOutputs, copy_.data(), out_.data(), from, ready, 1);
    } catch (const std::system_error&) {
        averageOutputs(copy_.data(), out_.data(), from, ready, 1);
    }
}

void IncrementalSmoothing::finish(IndexedSpan<const float> curve, long startIndex, long endIndex, int threads) {
    join();
    endIndex_ = endIndex;
    const long lastInput = endIndex + kSmoothingMargin;
    bool same = begun_ && startIndex == startIndex_;
    // Whatever was taken early must still be what the curve holds (inside the line; before it
    // everything counts as 1.0).
    for (long i = startIndex_; same && i <= std::min(fixed_, endIndex); ++i) {
        const float now = curve.contains(i) ? curve[i] : 1.0f;
        same = std::memcmp(&copy_[static_cast<std::size_t>(i - base_)], &now, sizeof now) == 0;
    }
    if (!same || fixed_ > endIndex) {
        begin(curve, startIndex);
        endIndex_ = endIndex;
    }
    const auto needed = static_cast<std::size_t>(lastInput - base_ + 1);
    if (copy_.size() < needed) {
        copy_.resize(needed, 1.0f);
        out_.resize(needed, 0.0f);
    }
    for (long i = fixed_ + 1; i <= lastInput; ++i)
        copy_[static_cast<std::size_t>(i - base_)] = i <= endIndex && curve.contains(i) ? curve[i] : 1.0f;
    fixed_ = lastInput;
    finished_ = true;
    const long total = lastInput - base_ - (kSmoothingLength - 1) + 1;
    const long from = computed_;
    computed_ = total;
    if (total <= from) return;
    try {
        worker_ = std::thread(averageOutputs, copy_.data(), out_.data(), from, total, threads);
    } catch (const std::system_error&) {
        averageOutputs(copy_.data(), out_.data(), from, total, threads);
    }
}

void IncrementalSmoothing::store(IndexedSpan<float> curve) {
    join();
    if (!finished_) return;
    for (long i = curve.first(); i <= curve.last(); ++i)
        if (i < startIndex_ || i > endIndex_) curve[i] = 1.0f;
    SmoothingRun run;
    run.base = base_;
    run.outputs = std::max(0L, computed_);
    if (run.outputs > 0) storeOutputs(curve, run, out_);
    begun_ = finished_ = false;
}

void smoothEditCurveLiteral(IndexedSpan<float> curve, long startIndex, long endIndex) {
    SmoothingRun run = prepareSmoothing(curve, startIndex, endIndex);
    if (run.outputs <= 0) return;
    std::vector<float> out(static_cast<std::size_t>(run.outputs));
    for (long o = 0; o < run.outputs; ++o) out[o] = literalAverage(run.copy.data() + o);
    storeOutputs(curve, run, out);
}

}  // namespace melo
