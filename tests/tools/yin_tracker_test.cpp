// The YIN tracker: the pitch of known tones, and the same points however many threads share
// the track.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/yin_tracker.h"

namespace melo {
namespace {

// 12 s at 48 kHz: 196 Hz, silence, 311.1 Hz, each with a few harmonics.
std::vector<std::int16_t> threeStretches() {
    // The first tone fills 0 to 5 s, the silence 5 to 7 s and the second tone 7 to 12 s. The
    // harmonics add up to at most 8000 + 3000 + 1500 = 12500, well inside 16 bits.
    constexpr int kRate = 48000;
    std::vector<std::int16_t> s(12 * kRate, 0);
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double f = t < 5.0 ? 196.0 : t < 7.0 ? 0.0 : 311.13;
        // Summing the phase sample by sample keeps the wave continuous. It stands still while f is
        // 0, so the second tone starts from the phase at which the first one stopped.
        phase += 6.283185307 * f / kRate;
        if (f > 0) s[i] = static_cast<std::int16_t>(8000 * std::sin(phase) + 3000 * std::sin(2 * phase) + 1500 * std::sin(3 * phase));
    }
    return s;
}

TEST(YinTracker, FindsThePitchOfEachToneAndNothingInSilence) {
    const std::vector<std::int16_t> s = threeStretches();
    const std::vector<PitchPoint> points = trackPitchYin(s.data(), static_cast<long>(s.size()), 48000);
    int low = 0, high = 0;
    for (const PitchPoint& p : points) {
        // The 50 ms left out at either end of the silence allow for analysis windows that still
        // reach into a tone.
        ASSERT_FALSE(p.timeSeconds > 5.05 && p.timeSeconds < 6.95) << "a point in the silence at " << p.timeSeconds;
        if (p.timeSeconds > 0.1 && p.timeSeconds < 4.9) {
            // 1200 times log2 of the ratio is the error in cents. Two cents at 196 Hz are about
            // 0.23 Hz.
            EXPECT_NEAR(1200.0 * std::log2(p.frequencyHz / 196.0), 0.0, 2.0);
            ++low;
        }
        if (p.timeSeconds > 7.1 && p.timeSeconds < 11.9) {
            EXPECT_NEAR(1200.0 * std::log2(p.frequencyHz / 311.13), 0.0, 2.0);
            ++high;
        }
    }
    // One point per hop (yinHopSize: 256 samples at 48 kHz) over 4.8 s each.
    EXPECT_EQ(yinHopSize(48000), 256u);
    // The counted span runs from 0.1 to 4.9 s, so 4.8 * 48000 / 256 = 900 points are expected,
    // give or take three at its edges. This catches gaps that the pitch check alone would miss.
    EXPECT_NEAR(low, 4.8 * 48000 / 256, 3);
    EXPECT_NEAR(high, 4.8 * 48000 / 256, 3);
}

TEST(YinTracker, ThreadsGiveTheSamePoints) {
    const std::vector<std::int16_t> s = threeStretches();
    const long n = static_cast<long>(s.size());
    const std::vector<PitchPoint> one = trackPitchYin(s.data(), n, 48000, {}, {}, 1);
    const std::vector<PitchPoint> three = trackPitchYin(s.data(), n, 48000, {}, {}, 3);
    // The sizes must agree before the loop, which indexes both vectors by the length of the first.
    // The values are then compared exactly, without a tolerance.
    ASSERT_EQ(one.size(), three.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
        EXPECT_EQ(one[k].timeSeconds, three[k].timeSeconds) << k;
        EXPECT_EQ(one[k].frequencyHz, three[k].frequencyHz) << k;
        EXPECT_EQ(one[k].level, three[k].level) << k;
    }
}

TEST(YinTracker, StretchesReadInBlocksGiveThePointsOfOnePass) {
    const std::vector<std::int16_t> s = threeStretches();
    const long n = static_cast<long>(s.size());
    // The reader gives zeros for positions before the first or after the last sample, so a block
    // may reach over either end.
    const SampleBlockReader read = [&](long first, long length, std::int16_t* dest) {
        for (long k = 0; k < length; ++k)
            dest[k] = first + k >= 0 && first + k < n ? s[static_cast<std::size_t>(first + k)] : 0;
    };
    // A stretch of 1e6 seconds is far longer than the 12 s of sound, which makes this the
    // undivided reference.
    const std::vector<PitchPoint> onePass = trackPitchYinInBlocks(read, n, 48000, {}, {}, 1, 1e6);
    // Guards against comparing empty results: 10 s of tone at 187.5 hops a second should give
    // about 1875 points.
    ASSERT_GT(onePass.size(), 1000u);
    struct Case {
        double seconds;
        int threads;
    };
    // Stretches of one hop, shorter than a frame, cut inside a tone and at its end.
    for (const Case c : {Case{256.0 / 48000.0, 1}, Case{0.03, 2}, Case{0.7, 3}, Case{5.0, 2}, Case{4.0, 8}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << " s on " << c.threads << " threads");
        std::vector<double> shares;
        const std::vector<PitchPoint> points = trackPitchYinInBlocks(
            read, n, 48000, {}, [&](double share) { shares.push_back(share); }, c.threads, c.seconds);
        ASSERT_EQ(points.size(), onePass.size());
        for (std::size_t k = 0; k < points.size(); ++k) {
            ASSERT_EQ(points[k].timeSeconds, onePass[k].timeSeconds) << k;
            ASSERT_EQ(points[k].frequencyHz, onePass[k].frequencyHz) << k;
            ASSERT_EQ(points[k].level, onePass[k].level) << k;
        }
        ASSERT_FALSE(shares.empty());
        // Progress may repeat a value but must not fall, and it has to end at exactly 1.0.
        EXPECT_TRUE(std::is_sorted(shares.begin(), shares.end()));
        EXPECT_EQ(shares.back(), 1.0);
    }
}

}  // namespace
}  // namespace melo
