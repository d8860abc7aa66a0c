// The pitch probe itself must be trusted before it judges an edit.
#include "tests/engine/pitch_probe.h"

#include <gtest/gtest.h>

namespace melo::probe {
namespace {

TEST(PitchProbe, MeasuresSinesAndHarmonicTonesToAFractionOfACent) {
    for (double hz : {110.0, 215.0, 220.0, 233.08, 440.0}) {
        const auto sine = [hz](long k) { return 10000 * std::sin(2 * kPi * hz * k / 44100.0); };
        // At 440 Hz the period is 100.23 samples; the whole lag 100 alone would read about 3.9
        // cents sharp, so the 0.3 bound also tests the parabola refinement.
        EXPECT_NEAR(cents(measurePitchHz(sine, 1000, 2048, 44100, 80, 600), hz), 0.0, 0.3) << hz;
        const auto sung = sungTone(hz, 44100, 0.0, 12000);
        EXPECT_NEAR(cents(measurePitchHz(sung, 1000, 2048, 44100, 80, 600), hz), 0.0, 0.3) << hz;
    }
}

TEST(PitchProbe, FindsTheRateOfAVibrato) {
    const auto tone = sungTone(220, 44100, 30.0, 12000);
    // The hop of 441 samples at 44100 Hz is the 0.01 s given to oscillationHz below; change both
    // together or the rate scales wrongly.
    const auto track = pitchTrack(tone, 0, 44100 * 3, 441, 1400, 44100, 80, 600);
    EXPECT_NEAR(oscillationHz(track, 0.01), 5.5, 0.05);
}

}  // namespace
}  // namespace melo::probe
