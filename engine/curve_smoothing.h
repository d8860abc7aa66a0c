// The array side of a drawn edit line: the straight segments between its points, the rounded
// tail that brings the ratio back to 1, and the 1601-sample centred moving average that rounds
// every corner. Indices are window indices (0 = first visible sample); the curve holds one
// pitch ratio (float, 1.0 = unchanged) per index.
//
// The moving average must give exactly the float sums of adding the 1601 values one by one in
// index order. The fast form keeps that order within each output and only computes several
// outputs side by side (and long lines on worker threads); the literal form is kept as the
// reference for tests and benchmarks.
#pragma once

#include <thread>
#include <vector>

#include "engine/indexed_span.h"

namespace melo {

inline constexpr long kSmoothingHalfWidth = 800;   // samples on each side of an output
inline constexpr long kSmoothingLength = 1601;     // 2 * 800 + 1 samples per average
inline constexpr long kSmoothingMargin = 1601;     // the curve is 1.0 this far beyond a line

// Writes the straight segment from ratio `fromRatio` to `toRatio` over curve[segmentStart ..
// endIndex]: curve[i] = ((endIndex - i) * fromRatio + (i - segmentStart) * toRatio) /
// (endIndex - segmentStart), a real division. A segment of one index gets `toRatio`; an empty
// one (endIndex < segmentStart) writes nothing. Indices outside the curve are skipped.
void fillEditSegment(IndexedSpan<float> curve, long segmentStart, long endIndex, float fromRatio, float toRatio);

// Length of the tail after a line ending at ratio `lastRatio`: floor(1700 * |lastRatio - 1| +
// 1700) samples, held to the 16-bit count 32767.
long editTailLength(float lastRatio);

// Appends the tail behind the line ending at `endIndex`: for i = endIndex + 1 .. endIndex + R
// (R = editTailLength), curve[i] = 1 + (lastRatio - 1) * ((newEnd - i) / (newEnd - tailStart))^1.7,
// so it falls from lastRatio to exactly 1.0 at the new end. Returns the new end, endIndex + R.
// Indices outside the curve are skipped.
long fillEditTail(IndexedSpan<float> curve, long endIndex, float lastRatio);

// Smooths the line held in curve[startIndex .. endIndex] (segments and tail, before widening):
// every entry of the curve outside startIndex .. endIndex is first set to 1.0 (the whole range,
// so that whatever the renderer's read position reaches is defined), then for every i from
// startIndex - 800 to endIndex + 800 curve[i] := (float sum of the copy from i - 800 to i + 800,
// added in index order) / 1601. Copy entries beyond the curve's range count as 1.0; outputs
// beyond it are not written. `threads` <= 0 chooses by the line's length and the machine.
void smoothEditCurve(IndexedSpan<float> curve, long startIndex, long endIndex, int threads = 0);

// The worker threads smoothEditCurve chooses for `outputs` averages: one per 65536, at most 8
// and at most the CPUs the process may use.
int defaultSmoothingThreadCount(long outputs);

// The same result computed literally, one output at a time on this thread (the reference).
void smoothEditCurveLiteral(IndexedSpan<float> curve, long startIndex, long endIndex);

// The same smoothing computed while a line is still being drawn. Every index up to the end of
// the last recorded point is fixed (a new point only writes behind it), so each average whose
// 1601 inputs all lie there can be computed at once, on a worker thread, while the user clicks
// on; after the last point only the averages over the last segment and the tail are left.
//
// The result is always that of smoothEditCurve over the finished line: finish() compares the
// inputs taken early with the curve as it is then, and starts over if any of them changed.
class IncrementalSmoothing {
public:
    IncrementalSmoothing() = default;
    ~IncrementalSmoothing();
    IncrementalSmoothing(const IncrementalSmoothing&) = delete;
    IncrementalSmoothing& operator=(const IncrementalSmoothing&) = delete;

    // A line starting at `startIndex` over a curve whose entries before it are all 1.0 (they
    // count as 1.0 whatever they hold).
    void begin(IndexedSpan<const float> curve, long startIndex);
    // curve[startIndex .. lastFixed] will not change any more: computes the averages that only
    // read up to there, on a worker thread.
    void fixedUpTo(IndexedSpan<const float> curve, long lastFixed);
    // The line is complete in curve[startIndex .. endIndex]: computes the remaining averages on
    // worker threads; returns at once. `threads` as for smoothEditCurve.
    void finish(IndexedSpan<const float> curve, long startIndex, long endIndex, int threads = 0);
    // Waits for the averages and writes the smoothed line into the curve, exactly as
    // smoothEditCurve(curve, startIndex, endIndex) would.
    void store(IndexedSpan<float> curve);

private:
    void join();

    bool begun_ = false;
    long startIndex_ = 0, endIndex_ = 0;
    long base_ = 0;          // curve index of copy_[0]
    long fixed_ = 0;         // copy_ holds the curve up to this index
    long computed_ = 0;      // averages started so far (outputs 0 .. computed_ - 1)
    bool finished_ = false;
    std::vector<float> copy_, out_;
    std::thread worker_;
};

}  // namespace melo
