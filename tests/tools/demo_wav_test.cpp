// DEMO.WAV as a first run hears and sees it: the whole melody inside the default filter's
// band, every note on its pitch except the sharp third and the flat last one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

#include "analysis/pitch_detection.h"
#include "tools/demo_melody.h"

namespace melo {
namespace {

// The samples of the generated DEMO.WAV (its 44-byte header checked).
std::vector<double> demoSamples() {
    std::ifstream in(MELODRAXIUM_DEMO_WAV, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0) return {};
    const auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    if (u16(22) != 1 || u16(34) != 16 || (u16(24) | u16(26) << 16) != demo::kRate) return {};
    std::vector<double> samples;
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2)
        samples.push_back(static_cast<std::int16_t>(u16(at)));
    return samples;
}

// The fundamental of a 30 ms frame starting at `first`, in Hz (0 when none is found): the
// first clear dip of the cumulative-mean-normalised difference between the frame and itself
// delayed, refined by a parabola through the dip.
double fundamentalHz(const std::vector<double>& x, long first) {
    constexpr int kWindow = demo::kRate * 3 / 100;
    constexpr int kMinLag = demo::kRate / 800, kMaxLag = demo::kRate / 70;
    if (first < 0 || first + kWindow + kMaxLag + 1 >= static_cast<long>(x.size())) return 0.0;
    std::vector<double> d(kMaxLag + 2, 1.0);
    double running = 0.0;
    for (int lag = 1; lag <= kMaxLag + 1; ++lag) {
        double sum = 0.0;
        for (int i = 0; i < kWindow; ++i) {
            const double diff = x[first + i] - x[first + i + lag];
            sum += diff * diff;
        }
        running += sum;
        d[lag] = running > 0 ? sum * lag / running : 1.0;
    }
    for (int lag = kMinLag; lag <= kMaxLag; ++lag) {
        if (d[lag] >= 0.15) continue;
        while (lag < kMaxLag && d[lag + 1] < d[lag]) ++lag;
        const double a = d[lag - 1], b = d[lag], c = d[lag + 1];
        const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0;
        return demo::kRate / (lag + shift);
    }
    return 0.0;
}

double centsBetween(double hz, double referenceHz) { return 1200.0 * std::log2(hz / referenceHz); }

class DemoWav : public testing::Test {
protected:
    void SetUp() override {
        samples_ = demoSamples();
        ASSERT_FALSE(samples_.empty()) << "DEMO.WAV is missing or not 44.1 kHz mono 16-bit: " << MELODRAXIUM_DEMO_WAV;
    }
    std::vector<double> samples_;
};

TEST_F(DemoWav, EveryNoteIsOnPitchButTheSharpThirdAndTheFlatLast) {
    ASSERT_EQ(demo::kNoteCount, 22);
    for (int n = 0; n < demo::kNoteCount; ++n) {
        SCOPED_TRACE("note " + std::to_string(n + 1));
        const demo::Note& note = demo::kMelody[n];
        const double expectedCents = n == 2 ? 40.0 : n == demo::kNoteCount - 1 ? -35.0 : 0.0;
        // After the glide from the note before, before the vibrato grows in.
        const long first = demo::noteStartSample(n) + static_cast<long>(0.13 * demo::kRate);
        const double hz = fundamentalHz(samples_, first);
        ASSERT_GT(hz, 0.0);
        const double equalTempered = 440.0 * std::pow(2.0, note.semitonesFromA4 / 12.0);
        EXPECT_NEAR(centsBetween(hz, equalTempered), expectedCents, 5.0) << hz << " Hz";
    }
}

TEST_F(DemoWav, TheWholeMelodyWithItsVibratoGivesDotsUnderFilterUmit) {
    // Every 10 ms of every note, away from its attack and release.
    double lowest = 1e9, highest = 0.0;
    int frames = 0;
    for (int n = 0; n < demo::kNoteCount; ++n) {
        const long start = demo::noteStartSample(n);
        const long end = start + static_cast<long>(demo::kMelody[n].seconds * demo::kRate);
        for (long first = start + demo::kRate / 20; first + demo::kRate / 10 < end; first += demo::kRate / 100) {
            const double hz = fundamentalHz(samples_, first);
            ASSERT_GT(hz, 0.0) << "note " << n + 1 << " at sample " << first;
            lowest = std::min(lowest, hz);
            highest = std::max(highest, hz);
            EXPECT_TRUE(pitchDotFor(static_cast<float>(hz), DetectionFilter::Umit, 0, 20000))
                << hz << " Hz in note " << n + 1;
            ++frames;
        }
    }
    EXPECT_GT(frames, 1300);  // about 14 s of the 18 s sung
    EXPECT_LT(highest, 400.0);
    RecordProperty("range", std::to_string(lowest) + " .. " + std::to_string(highest) + " Hz");
    EXPECT_GT(lowest, 150.0);
}

}  // namespace
}  // namespace melo
