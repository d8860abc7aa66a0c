// The six detection kernels and the filter core: the fast core against the defining loop.
#include "analysis/detection_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "state/app_state.h"
#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

int halfLengthFor(int rate) { return static_cast<int>(std::lround(rate * 160.0 / 44100.0)); }

std::vector<float> kernelFor(int filter, int rate) {
    const int n = halfLengthFor(rate);
    std::vector<float> c(static_cast<std::size_t>(2 * n + 1));
    designKernelCoefficients(filter, rate, n, c.data());
    return c;
}

// Samples laid out as the work track holds them: index 0 reads 0, the signal at 1 .. size, and
// 500 zeros after it.
std::vector<std::int16_t> asTrack(const std::vector<std::int16_t>& signal) {
    std::vector<std::int16_t> track(signal.size() + 501, 0);
    std::copy(signal.begin(), signal.end(), track.begin() + 1);
    return track;
}

std::int16_t toSample(double v) {
    return static_cast<std::int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

// A sung-like tone with vibrato and falling harmonics, a full-scale square wave, silence and
// seeded noise, one after the other.
std::vector<std::int16_t> testSignal(int rate, std::uint32_t seed) {
    std::vector<std::int16_t> s;
    const double twoPi = 6.283185307179586;
    double phase = 0.0;
    for (int i = 0; i < 900; ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += twoPi * 196.0 * (1.0 + 0.03 * std::sin(twoPi * 5.5 * t)) / rate;
        double v = 0.0;
        for (int h = 1; h <= 10; ++h) v += 8000.0 / h * std::sin(h * phase + 0.3 * h);
        s.push_back(toSample(v));
    }
    const int halfPeriod = rate / 360;
    for (int i = 0; i < 700; ++i) s.push_back((i / halfPeriod) % 2 == 0 ? 32767 : -32768);
    s.insert(s.end(), 400, 0);
    std::mt19937 random(seed);
    for (int i = 0; i < 701; ++i) s.push_back(static_cast<std::int16_t>(random() & 0xFFFF));
    return s;
}

// The fast core over outputs 0 .. count - 1, in every build this processor can run, with guard
// entries around the output checked. All builds must agree.
std::vector<std::int16_t> fastOutputs(const std::int16_t* centre, long count, const std::vector<float>& c, int n) {
    constexpr std::int16_t kGuard = 12345;
    const PreparedKernel kernel(c.data(), n);
    std::vector<std::int16_t> first;
    for (FilterCore core : {FilterCore::Portable, FilterCore::Avx2, FilterCore::Avx512}) {
        if (!filterCoreAvailable(core)) continue;
        std::vector<std::int16_t> out(static_cast<std::size_t>(count + 128), kGuard);
        filterSamples(centre, out.data() + 64, count, kernel, core);
        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(out[static_cast<std::size_t>(i)], kGuard) << "written before the output";
            EXPECT_EQ(out[static_cast<std::size_t>(count + 64 + i)], kGuard) << "written after the output";
        }
        std::vector<std::int16_t> result(out.begin() + 64, out.begin() + 64 + count);
        if (first.empty()) first = std::move(result);
        else EXPECT_EQ(result, first) << "core " << static_cast<int>(core) << " differs from the portable one";
    }
    return first;
}

// --- Kernel design ------------------------------------------------------------------------------

TEST(DetectionKernel, CentreTapOfEveryFilterAtEveryRate) {
    // At k = 0 the window and every cosine are 1: the tap is the factor times g times the
    // weights' sum.
    struct Centre {
        double factor, weights;
    };
    const Centre centres[kDetectionFilterCount] = {
        {0.007, 1.0},
        {0.007, 0.6 + 0.4},
        {0.007, 0.25 + 0.7 - 0.35},
        {0.009, 0.25 + 0.7 - 0.085},
        {0.012, 0.35 + 0.5 + 0.15 - 0.008},
        {0.015, 0.3 + 0.4 + 0.15},
    };
    for (int rate : {44100, 48000, 96000}) {
        const double g = static_cast<float>(96000.0 / rate);
        for (int f = 0; f < kDetectionFilterCount; ++f) {
            const std::vector<float> c = kernelFor(f, rate);
            const std::size_t n = static_cast<std::size_t>(halfLengthFor(rate));
            EXPECT_EQ(c[n], static_cast<float>(centres[f].factor * g * centres[f].weights)) << "filter " << f << " at " << rate;
        }
    }
}

TEST(DetectionKernel, UmitAt44100HasItsTapsSymmetricAroundTheCentre) {
    HeadlessPlatform platform;
    AppState app(platform);
    app.workTrack.sampleRate = 44100;
    app.detectionKernel.halfLength = 160;
    app.detectionKernel.span = 320;
    app.settings.detectionFilter = DetectionFilter::Umit;
    designDetectionKernel(app);

    const std::vector<float>& c = app.detectionKernel.coefficients;
    ASSERT_EQ(c.size(), 713u);
    EXPECT_EQ(c[160], static_cast<float>(0.007 * static_cast<float>(96000.0 / 44100.0) * (0.25 + 0.7 - 0.35)));
    for (int k = 1; k <= 160; ++k) EXPECT_EQ(c[static_cast<std::size_t>(160 - k)], c[static_cast<std::size_t>(160 + k)]) << k;
    // 321 taps, and nothing written past them.
    for (std::size_t i = 321; i < c.size(); ++i) ASSERT_EQ(c[i], 0.0f) << i;
}

TEST(DetectionKernel, OuterTapsUseTheGivenPiAndTheRateScaledCosines) {
    // At k = N the window is cos(3.1415927 / 2)^2, about 5e-16 with this value of pi (with pi
    // itself it would be some 1e-33), so the outermost taps show which pi was used.
    for (int rate : {44100, 96000}) {
        const int n = halfLengthFor(rate);
        const double g = static_cast<float>(96000.0 / rate);
        const double window = std::cos(n * 3.1415927 / (2.0 * n));
        const double bass = 0.007 * g * window * window * std::cos(n / (130.0 * rate / 44100.0));
        const std::vector<float> c = kernelFor(0, rate);
        EXPECT_NEAR(c[0], bass, std::fabs(bass) * 1e-6) << rate;
        EXPECT_EQ(c[0], c[static_cast<std::size_t>(2 * n)]);
        // Half-way out on HOCH: cos^2(pi / 4) = 1/2 and the cosines of 9, 14 and 21 scaled by the rate.
        const int k = n / 2;
        const double w = std::pow(std::cos(k * 3.1415927 / (2.0 * n)), 2);
        const double scale = rate / 44100.0;
        const double hoch = 0.015 * g * w *
                            (0.3 * std::cos(k / (9 * scale)) + 0.4 * std::cos(k / (14 * scale)) +
                             0.15 * std::cos(k / (21 * scale)));
        EXPECT_NEAR(kernelFor(5, rate)[static_cast<std::size_t>(n + k)], hoch, 1e-9) << rate;
    }
}

TEST(DetectionKernel, SetsTheVoiceRangeOfEachFilter) {
    HeadlessPlatform platform;
    AppState app(platform);
    app.workTrack.sampleRate = 48000;
    app.detectionKernel.halfLength = 174;
    app.detectionKernel.span = 348;
    const std::int32_t expected[kDetectionFilterCount] = {1, 1, 0, 1, 1, 0};
    for (int f = 0; f < kDetectionFilterCount; ++f) {
        app.settings.voiceRange = -1;
        app.settings.detectionFilter = static_cast<DetectionFilter>(f);
        designDetectionKernel(app);
        EXPECT_EQ(app.settings.voiceRange, expected[f]) << "filter " << f;
        EXPECT_EQ(app.detectionKernel.coefficients[174], kernelFor(f, 48000)[174]);
    }
}

TEST(DetectionKernel, GainInTheVoiceBandIsAlikeAtEveryRate) {
    // The factor g makes up for the number of taps growing with the rate; a tone of UMIT's
    // main component passes about equally at every rate, an overtone at 3 kHz hardly at all.
    const auto peakOut = [](int rate, double hz) {
        const int n = halfLengthFor(rate);
        std::vector<std::int16_t> tone(static_cast<std::size_t>(rate / 10));
        for (std::size_t i = 0; i < tone.size(); ++i)
            tone[i] = toSample(10000.0 * std::sin(6.283185307179586 * hz * static_cast<double>(i) / rate));
        const std::vector<float> c = kernelFor(2, rate);
        const long count = static_cast<long>(tone.size()) - 2 * n;
        const std::vector<std::int16_t> out = fastOutputs(tone.data() + n, count, c, n);
        int peak = 0;
        for (std::int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
        return peak;
    };
    const int at44 = peakOut(44100, 163.2);
    EXPECT_GT(at44, 1000);
    for (int rate : {48000, 96000}) EXPECT_NEAR(peakOut(rate, 163.2), at44, at44 * 0.03) << rate;
    for (int rate : {44100, 96000}) EXPECT_LT(peakOut(rate, 3000.0), at44 / 100) << rate;
}

// --- The defining loop and the fast core -------------------------------------------------------------

TEST(DetectionFilterCore, HalvesFollowTheAccumulatorsParityTapByTap) {
    const float below = std::nextafter(1.0f / 65536.0f, 0.0f);
    struct Case {
        const char* what;
        float c[3];
        std::int16_t s[3];  // the samples at -1, 0, +1
        std::int16_t expected;
    };
    const Case cases[] = {
        // 0.5 -> 0 (even); 0 + 1 = 1; 1 + 0.5 -> 2. Rounding each product alone would give 1.
        {"halves after an odd and an even acc", {0.5f, 0.5f, 0.5f}, {1, 2, 1}, 2},
        // 0.5 -> 0, 0.5 -> 0, 0.5 -> 0. Rounding only at the end would give nearest(1.5) = 2.
        {"halves that never add up", {0.5f, 0.5f, 0.5f}, {1, 1, 1}, 0},
        // 1.5 -> 2, 3.5 -> 4, 5.5 -> 6. Rounding only at the end: nearest(4.5) = 4.
        {"halves upwards each time", {0.5f, 0.5f, 0.5f}, {3, 3, 3}, 6},
        // -0.5 -> 0, 0 - 1 = -1, -1 - 0.5 -> -2. Each product alone: 0 - 1 + 0 = -1.
        {"negative halves", {0.5f, 0.5f, 0.5f}, {-1, -2, -1}, -2},
        // 1 - 32768 * 2^-16 = 0.5 -> 0: a tap of exactly 2^-16 can still change acc.
        {"a tap of 2^-16 meets -32768", {1.0f, 1.0f / 65536.0f, 1.0f}, {1, -32768, 0}, 0},
        // The same on the kernel's last tap, after a 0.
        {"a last tap of 2^-16 meets -32768", {1.0f, 0.0f, 1.0f / 65536.0f}, {1, 5, -32768}, 0},
        // 1 - 32768 * (just under 2^-16) stays nearer 1.
        {"a tap just under 2^-16 never changes acc", {1.0f, below, 1.0f}, {1, -32768, 0}, 1},
        // 0.75 * 2 = 1.5 -> 2, then 2 + 3 * 0.5 = 3.5 -> 4, then 4 - 0.25 * 2 = 3.5 -> 4.
        {"mixed binary fractions", {0.75f, 0.5f, -0.25f}, {2, 3, 2}, 4},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(filterSampleReference(k.s + 1, k.c, 1), k.expected) << k.what;
        EXPECT_EQ(fastOutputs(k.s + 1, 1, std::vector<float>(k.c, k.c + 3), 1)[0], k.expected) << k.what;
    }
}

TEST(DetectionFilterCore, StoresLoudResultsClippedTo32760) {
    struct Case {
        std::int16_t in;
        std::int16_t expected;
    };
    const Case cases[] = {{32767, 32760}, {32761, 32760}, {32760, 32760}, {32759, 32759},
                          {-32768, -32760}, {-32761, -32760}, {-32760, -32760}, {-32759, -32759}};
    const std::vector<float> identity = {0.0f, 1.0f, 0.0f};
    for (const Case& k : cases) {
        const std::int16_t s[3] = {0, k.in, 0};
        EXPECT_EQ(filterSampleReference(s + 1, identity.data(), 1), k.expected) << k.in;
        EXPECT_EQ(fastOutputs(s + 1, 1, identity, 1)[0], k.expected) << k.in;
    }
    // FILTER BASS passes a steady level with more than twice its size: +-20000 in gives the limits.
    const std::vector<float> bass = kernelFor(0, 44100);
    for (const std::int16_t level : {std::int16_t{20000}, std::int16_t{-20000}}) {
        const std::vector<std::int16_t> steady(400, level);
        const std::vector<std::int16_t> out = fastOutputs(steady.data() + 160, 400 - 320, bass, 160);
        for (std::int16_t v : out) ASSERT_EQ(v, level > 0 ? 32760 : -32760);
    }
}

TEST(DetectionFilterCore, FastEqualsTheDefiningLoopOnEverySampleForEveryFilterAndRate) {
    for (int rate : {44100, 48000, 96000}) {
        const int n = halfLengthFor(rate);
        const std::vector<std::int16_t> track = asTrack(testSignal(rate, static_cast<std::uint32_t>(rate)));
        const long sampleCount = static_cast<long>(track.size()) - 501;
        const long count = sampleCount - n + 1;  // outputs j = N .. sampleCount, the last ones over the zeros
        for (int f = 0; f < kDetectionFilterCount; ++f) {
            const std::vector<float> c = kernelFor(f, rate);
            EXPECT_TRUE(PreparedKernel(c.data(), n).fitsFloat);
            const std::vector<std::int16_t> fast = fastOutputs(track.data() + n, count, c, n);
            long mismatches = 0;
            for (long i = 0; i < count; ++i) {
                const std::int16_t expected = filterSampleReference(track.data() + n + i, c.data(), n);
                if (fast[static_cast<std::size_t>(i)] != expected && ++mismatches <= 3)
                    ADD_FAILURE() << "filter " << f << " at " << rate << " Hz, j = " << n + i << ": "
                                  << fast[static_cast<std::size_t>(i)] << " instead of " << expected;
            }
            EXPECT_EQ(mismatches, 0) << "filter " << f << " at " << rate << " Hz";
        }
    }
}

TEST(DetectionFilterCore, FastEqualsTheDefiningLoopWhereHalvesAreEverywhere) {
    // Coefficients that are short binary fractions make s * c an exact half for many samples,
    // so the result hangs on the accumulator's parity at tap after tap.
    // A kernel whose accumulator could pass 2^22 is run in double precision instead of float.
    struct Case {
        const char* what;
        int n;
        int fractionBits;  // coefficients m / 2^bits
        int maxNumerator;
        int sampleRange;   // samples in -range .. range - 1
        bool fitsFloat;
    };
    const Case cases[] = {
        {"eighths, small samples", 8, 3, 12, 20, true},
        {"eighths, full scale", 8, 3, 12, 32768, true},
        {"long kernel, 2^-12 steps", 160, 12, 64, 32768, true},
        {"2^-16 steps and -32768", 40, 16, 3, 32768, true},
        {"halves, too large for float", 24, 1, 12, 20, false},
        {"halves, too large for float, full scale", 24, 1, 12, 32768, false},
    };
    std::mt19937 random(7);
    for (const Case& k : cases) {
        std::vector<float> c(static_cast<std::size_t>(2 * k.n + 1));
        for (float& v : c) {
            const int m = static_cast<int>(random() % static_cast<unsigned>(2 * k.maxNumerator + 1)) - k.maxNumerator;
            v = std::ldexp(static_cast<float>(m), -k.fractionBits);
        }
        std::vector<std::int16_t> s(6000 + 2 * static_cast<std::size_t>(k.n));
        for (std::int16_t& v : s) {
            const int r = static_cast<int>(random() % static_cast<unsigned>(2 * k.sampleRange)) - k.sampleRange;
            v = static_cast<std::int16_t>(random() % 8 == 0 ? -32768 : r);
        }
        const long count = 6000;
        EXPECT_EQ(PreparedKernel(c.data(), k.n).fitsFloat, k.fitsFloat) << k.what;
        const std::vector<std::int16_t> fast = fastOutputs(s.data() + k.n, count, c, k.n);
        long mismatches = 0;
        for (long i = 0; i < count; ++i)
            mismatches += fast[static_cast<std::size_t>(i)] != filterSampleReference(s.data() + k.n + i, c.data(), k.n);
        EXPECT_EQ(mismatches, 0) << k.what;
    }
}

TEST(DetectionFilterCore, AnyLengthAndSilence) {
    // Output counts around the core's lane and chunk sizes, all from the same source.
    const int n = 160;
    const std::vector<float> c = kernelFor(2, 44100);
    std::mt19937 random(3);
    std::vector<std::int16_t> s(9000 + 2 * n);
    for (std::int16_t& v : s) v = static_cast<std::int16_t>(random() & 0xFFFF);
    for (long count : {1L, 2L, 7L, 8L, 9L, 63L, 65L, 4095L, 4096L, 4097L, 8193L}) {
        const std::vector<std::int16_t> out = fastOutputs(s.data() + n, count, c, n);
        for (long i = 0; i < count; i += std::max(1L, count / 50))
            ASSERT_EQ(out[static_cast<std::size_t>(i)], filterSampleReference(s.data() + n + i, c.data(), n))
                << "count " << count << ", output " << i;
        ASSERT_EQ(out.back(), filterSampleReference(s.data() + n + count - 1, c.data(), n)) << "count " << count;
    }
    const std::vector<std::int16_t> silence(1000, 0);
    for (std::int16_t v : fastOutputs(silence.data() + n, 1000 - 2 * n, c, n)) ASSERT_EQ(v, 0);
    EXPECT_EQ(filterSampleReference(silence.data() + n, c.data(), n), 0);
}

}  // namespace
}  // namespace melo
