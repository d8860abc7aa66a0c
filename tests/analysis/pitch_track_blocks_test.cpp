// The pitch track measured in blocks gives exactly the points of filtering the whole track into
// the program's filtered track and measuring that: for every block size (block edges inside
// notes, in the kernel's reach, just before the end), number of threads, filter and OFFSET.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/detection_filter.h"
#include "analysis/parallel_filter.h"
#include "analysis/pitch_track.h"
#include "platform/offset_array.h"
#include "platform/rounding.h"

namespace melo {
namespace {

constexpr int kRate = 48000;

// 3.2 s: notes of 0.3 s stepping from G3 up and down with vibrato, harmonics and noise, a
// gap of silence, and a loud low note at the very end.
std::vector<std::int16_t> sungLine(long count) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(count), 0);
    std::mt19937 random(3);
    const int steps[] = {0, 2, 4, 5, 7, 9, 12, 9, 7, 5, 4, 2};
    double phase = 0.0;
    for (long i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        if (t > 1.7 && t < 2.0) continue;
        const int note = steps[static_cast<long>(t / 0.3) % 12] - (t > 2.9 ? 12 : 0);
        const double f = 196.0 * std::pow(2.0, note / 12.0) * (1.0 + 0.01 * std::sin(6.2831853 * 5.5 * t));
        phase += 6.2831853 * f / kRate;
        double v = 0.0;
        for (int h = 1; h <= 8; ++h) v += 7000.0 / h * std::sin(h * phase);
        v += static_cast<double>(static_cast<int>(random() % 601) - 300);
        s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::lround(v));
    }
    return s;
}

struct Kernel {
    std::vector<float> coefficients;
    PreparedKernel prepared;
    explicit Kernel(int filter, int n)
        : coefficients(static_cast<std::size_t>(2 * n + 1)),
          prepared((designKernelCoefficients(filter, kRate, n, coefficients.data()), coefficients.data()), n) {}
};

// The report's former way: the work track (sample k at index k + 1, 0 at index 0 and above),
// the filtered track -500 .. count + 500 with the outputs N .. count, then one scan.
std::vector<PitchPoint> wholeTrackPoints(const std::vector<std::int16_t>& s, const PreparedKernel& kernel,
                                         const CrossingScanSettings& settings, int voiceRange) {
    const long count = static_cast<long>(s.size()), n = kernel.halfLength;
    std::vector<std::int16_t> work(static_cast<std::size_t>(count) + 501, 0);
    std::copy(s.begin(), s.end(), work.begin() + 1);
    OffsetArray<std::int16_t> filtered(-500, count + 500, 0);
    if (count - n + 1 > 0) filterSamplesParallel(work.data() + n, filtered.at(n), count - n + 1, kernel, 2);
    return measurePitchTrack(filtered.at(1), work.data() + 1, count, settings, voiceRange);
}

SampleBlockReader readerOf(const std::vector<std::int16_t>& s) {
    return [&s](long first, long length, std::int16_t* dest) {
        for (long k = 0; k < length; ++k) {
            const long i = first + k;
            dest[k] = i >= 0 && i < static_cast<long>(s.size()) ? s[static_cast<std::size_t>(i)] : 0;
        }
    };
}

void expectSamePoints(const std::vector<PitchPoint>& got, const std::vector<PitchPoint>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        ASSERT_EQ(got[k].timeSeconds, want[k].timeSeconds) << k;
        ASSERT_EQ(got[k].frequencyHz, want[k].frequencyHz) << k;
        ASSERT_EQ(got[k].level, want[k].level) << k;
    }
}

TEST(PitchTrackInBlocks, GivesThePointsOfTheWholeTrack) {
    const int n = static_cast<int>(nearestRatio(kRate * 160, 44100));
    const long count = kRate * 32 / 10;
    const std::vector<std::int16_t> s = sungLine(count);
    struct Case {
        int filter;
        float offset;
        long block;
        int threads;
    };
    const Case cases[] = {
        {2, 0.0f, kPitchTrackBlockSamples, 2},  // one block for the whole track
        {2, 0.0f, 4096, 1},                     // the smallest block, many edges inside notes
        {2, 0.0f, 10007, 3},
        {2, 0.33f, 7000, 2},
        {5, -0.67f, 5000, 4},  // FILTER HOCH: the short skip after a crossing
        {1, 0.66f, count - 120, 1},  // the last block starts in the unexamined tail
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << ", offset " << c.offset << ", block " << c.block
                                        << ", threads " << c.threads);
        const Kernel kernel(c.filter, n);
        const CrossingScanSettings settings{.sampleRate = kRate,
                                            .noteOffset = c.offset,
                                            .filter = static_cast<DetectionFilter>(c.filter)};
        const int range = defaultVoiceRange(c.filter);
        const std::vector<PitchPoint> want = wholeTrackPoints(s, kernel.prepared, settings, range);
        ASSERT_GT(want.size(), 300u);
        expectSamePoints(measurePitchTrackInBlocks(readerOf(s), count, kernel.prepared, settings, range, c.threads, {},
                                                   c.block),
                         want);
    }
}

TEST(PitchTrackInBlocks, ShortTracksAndTheirEnds) {
    // Tracks shorter than the kernel, than the unexamined tail, and just past a block edge.
    const int n = static_cast<int>(nearestRatio(kRate * 160, 44100));
    const Kernel kernel(2, n);
    const CrossingScanSettings settings{.sampleRate = kRate};
    for (const long count : {0L, 2L, 3L, 50L, 150L, 400L, 4097L, 4099L, 9000L}) {
        SCOPED_TRACE(count);
        std::vector<std::int16_t> s(static_cast<std::size_t>(count));
        for (long i = 0; i < count; ++i) s[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(9000.0 * std::sin(i * 0.03));
        expectSamePoints(measurePitchTrackInBlocks(readerOf(s), count, kernel.prepared, settings, 0, 2, {}, 4096),
                         count < 3 ? std::vector<PitchPoint>{} : wholeTrackPoints(s, kernel.prepared, settings, 0));
    }
}

TEST(PitchTrackInBlocks, ReportsProgressUpToTheEnd) {
    const int n = static_cast<int>(nearestRatio(kRate * 160, 44100));
    const Kernel kernel(2, n);
    const std::vector<std::int16_t> s = sungLine(kRate);
    std::vector<double> shares;
    measurePitchTrackInBlocks(readerOf(s), kRate, kernel.prepared, {.sampleRate = kRate}, 0, 1,
                              [&](double share) { shares.push_back(share); }, 8192);
    ASSERT_GE(shares.size(), 5u);
    EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
    EXPECT_EQ(shares.back(), 1.0);
}

}  // namespace
}  // namespace melo
