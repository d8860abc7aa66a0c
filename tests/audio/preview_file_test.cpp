// The audition file: mixing with the limiter, the fades, and the file as written.
#include "audio/preview_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <random>

#include "state/app_state.h"
#include "audio/wav_format.h"
#include "platform/headless/headless_platform.h"
#include "tests/audio/wav_test_files.h"

namespace melo {
namespace {

using Layout = PreviewAccompaniment::Layout;

std::vector<std::uint8_t> monoData(const std::vector<std::int16_t>& samples) {
    std::vector<std::uint8_t> bytes;
    for (std::int16_t s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    return bytes;
}

std::vector<std::uint8_t> stereoData(std::size_t frames, std::int16_t left, std::int16_t right) {
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < frames; ++i) samples.insert(samples.end(), {left, right});
    return monoData(samples);
}

// a * num / den rounded towards minus infinity.
long floorRatio(long a, long num, long den) {
    return static_cast<long>(std::floor(static_cast<double>(a) * static_cast<double>(num) / static_cast<double>(den)));
}

// The three fades of a finished stretch of `count` values, for value j of it, from the rules.
long faded(long v, std::size_t j, std::size_t count) {
    if (j < 8000) v = static_cast<long>(std::floor(v * std::pow(j * 0.000125, 1.4)));
    const std::size_t back = count - 1 - j;
    if (back < 12000) v = floorRatio(v, static_cast<long>(back), 12000);
    if (back < 3000) v = floorRatio(v, std::min<long>(static_cast<long>(back), 2000), 2000);
    return v;
}

// An AppState with a view of `length` samples at `start` and a preview file in a folder of
// its own.
struct Audition {
    HeadlessPlatform platform;
    AppState app{platform};
    wavtest::TempFolder folder;

    Audition(std::int32_t start, std::int32_t length, int rate = 44100) {
        app.workTrack.sampleRate = rate;
        app.view.startSample = start;
        app.view.lengthSamples = length;
        app.windows.sourceWindow.reset(-2000, length + 2000);
        app.windows.draftWindow.reset(-2000, length + 2000);
        app.preview.path = folder.file("MELODRAXIUM_REHEARSAL.wav");
    }
    void setAccompaniment(float channels, std::vector<std::uint8_t> data) {
        app.accompaniment.path = "/MUSIK/BEGLEITUNG.WAV";
        app.accompaniment.channels = channels;
        app.accompaniment.data = std::move(data);
    }
    std::vector<std::uint8_t> bytes() const { return wavtest::readBytes(app.preview.path); }
    std::vector<std::int16_t> values() const {
        const auto b = bytes();
        std::vector<std::int16_t> v;
        for (std::size_t i = 44; i + 1 < b.size(); i += 2)
            v.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8))));
        return v;
    }
};

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

TEST(PreviewFile, WithoutAccompanimentTheFileHoldsTheChosenWindowApartFromTheFades) {
    // Source 0 counts as 1 (the unedited window); 2 is the draft.
    for (const std::int16_t source : {0, 1, 2}) {
        SCOPED_TRACE(source);
        Audition a(5000, 40010);
        std::mt19937 random(static_cast<unsigned>(source + 7));
        for (long i = -2000; i <= 42010; ++i) {
            a.app.windows.sourceWindow[i] = static_cast<std::int16_t>(random() % 65536 - 32768);
            a.app.windows.draftWindow[i] = static_cast<std::int16_t>(random() % 65536 - 32768);
        }
        a.app.windows.sourceWindow[20000] = -32768;  // full scale is kept: no clamp without accompaniment
        a.app.accompaniment.channels = 2.0f;     // left over from an accompaniment no longer loaded
        a.app.preview.source = source;
        a.app.preview.limiterGain = 1.8f;
        writePreviewFile(a.app, a.app.preview.source);

        EXPECT_EQ(a.app.preview.source, source == 2 ? 2 : 1);
        EXPECT_EQ(a.app.accompaniment.channels, 1.0f);
        EXPECT_EQ(a.app.preview.limiterGain, 1.8f) << "the limiter is not used";
        const auto bytes = a.bytes();
        ASSERT_EQ(bytes.size(), 44u + 80000u);  // window indices 1 .. N - 10
        const auto header = buildWavHeader(1.0f, 44100, 80000);
        EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
        EXPECT_EQ(u16(bytes, 22), 1);
        EXPECT_EQ(u32(bytes, 40), 80000u);

        const auto& window = source == 2 ? a.app.windows.draftWindow : a.app.windows.sourceWindow;
        const auto values = a.values();
        for (std::size_t j = 0; j < values.size(); ++j) {
            const long x = window[static_cast<long>(j) + 1];
            const long expected = j >= 8000 && j < 40000 - 12000 ? x : faded(x, j, values.size());
            ASSERT_EQ(values[j], expected) << "value " << j;
        }
    }
}

TEST(PreviewFile, AWindowShorterThanTheFadesIsFadedOverItsWholeLengthRoundingDown) {
    Audition a(1, 1010);
    for (long i = 1; i <= 500; ++i) a.app.windows.sourceWindow[i] = 10000;
    for (long i = 501; i <= 1000; ++i) a.app.windows.sourceWindow[i] = -10000;
    writePreviewFile(a.app, a.app.preview.source);
    const auto values = a.values();
    ASSERT_EQ(values.size(), 1000u);
    for (std::size_t j = 0; j < values.size(); ++j) {
        ASSERT_EQ(values[j], faded(j < 500 ? 10000 : -10000, j, 1000)) << j;
        ASSERT_LT(std::abs(values[j]), 10000) << "every value lies under some fade";
    }
    EXPECT_EQ(values.front(), 0);
    EXPECT_EQ(values.back(), 0);
    // Value 499: (499/8000)^1.4 = 0.0205 gives 205, then 500/12000 gives 8, 500/2000 gives 2.
    EXPECT_EQ(values[499], 2);
    // Value 500, negative: -206.2 -> -207, x 499/12000 -> -9 (not -8), x 499/2000 -> -3 (not -2).
    EXPECT_EQ(values[500], -3);
}

TEST(PreviewMix, SoloVolumeRoundsHalvesToEvenWithoutLimiter) {
    const std::int16_t voice[] = {3, 5, -3, 1, 7, -32768, 32767};
    float gain = 1.8f;
    EXPECT_EQ(mixPreviewSamples(voice, 1, 0.5f, 1.0f, {}, gain),
              (std::vector<std::int16_t>{2, 2, -2, 0, 4, -16384, 16384}));
    EXPECT_EQ(gain, 1.8f);
}

TEST(PreviewMix, TheRaisedGainOfAFilteringPassIsBackAtOneAfterTheFirstValue) {
    const std::int16_t voice[] = {1000, 1000, 1000};
    const auto silence = monoData(std::vector<std::int16_t>(100, 0));
    for (const Layout layout : {Layout::Mono, Layout::Stereo}) {
        float gain = 1.8f;
        const auto out = mixPreviewSamples(voice, 0, 1.0f, 1.0f, {layout, silence}, gain);
        EXPECT_EQ(out[0], 1800) << "the first value still gets the raised gain";
        EXPECT_EQ(out.back(), 1000);
        EXPECT_EQ(gain, 1.0f);
    }
}

// Full-scale voice, a mono accompaniment at volume 0: the gain is followed value by value
// (the mix carries nothing but the gain from one value to the next).
TEST(PreviewMix, FullScaleDrivesTheLimiterInCutsOf093AndRecoversByOneTwentiethPercent) {
    const auto accompaniment = monoData(std::vector<std::int16_t>(6000, 32767));
    const std::int16_t full[] = {32767};
    float gain = 1.0f;
    std::vector<float> gains{gain};
    std::vector<std::int16_t> out;
    for (int k = 0; k < 5000; ++k) {
        out.push_back(mixPreviewSamples(full, k, 1.0f, 0.0f, {Layout::Mono, accompaniment}, gain)[0]);
        gains.push_back(gain);
    }
    // First value: 32767 > 31766 cuts the gain to 0.93 and scales 32767 x 0.93 = 30473.3.
    EXPECT_EQ(out[0], 30473);
    EXPECT_NEAR(gains[1], 0.93 * 1.0005, 1e-6);

    int cuts = 0;
    for (std::size_t k = 1; k < out.size(); ++k) {
        const double ratio = static_cast<double>(gains[k + 1]) / gains[k];
        const bool cut = std::fabs(ratio - 0.93 * 1.0005) < 1e-6;
        ASSERT_TRUE(cut || std::fabs(ratio - 1.0005) < 1e-6) << "value " << k << " ratio " << ratio;
        EXPECT_LE(std::abs(out[k]), 32766);
        EXPECT_GE(gains[k + 1], 0.3f);
        // After the first value the gain saws between about 0.90 and 0.97.
        EXPECT_GT(gains[k + 1], 0.90f);
        EXPECT_LT(gains[k + 1], 0.97f);
        // A cut scales the already scaled value once more: a one-value dip.
        if (cut) {
            ++cuts;
            EXPECT_LT(out[k], 29000) << k;
        } else {
            EXPECT_GT(out[k], 29500) << k;
        }
    }
    // Recovering from 0.902 to 0.9694 at 0.05 % a value takes about 144 values.
    EXPECT_GE(cuts, 4999 / 146);
    EXPECT_LE(cuts, 4999 / 142 + 1);
}

TEST(PreviewMix, LoudVoiceAndAccompanimentTogetherStayWithinTheLimit) {
    const auto loud = monoData(std::vector<std::int16_t>(3000, -32768));
    std::vector<std::int16_t> voice(2000, -32768);
    float gain = 1.8f;
    const auto out = mixPreviewSamples(voice, 0, 1.0f, 1.0f, {Layout::Mono, loud}, gain);
    for (std::int16_t v : out) ASSERT_GE(v, -32766);
    EXPECT_EQ(out[0], -32766);
    EXPECT_GE(gain, 0.3f);
    EXPECT_LT(gain, 0.5f);  // 65536 x gain must come under 31766 most of the time
}

TEST(PreviewMix, StereoMakesLeftAndRightFromOneVoiceAndRecoversOncePerFrame) {
    // Frame 0: left 20000 x 0.5, then the gain recovers to 0.50025 for the right value.
    const auto acc = stereoData(200, 20000, 20000);
    std::vector<std::int16_t> voice(100, 0);
    float gain = 0.5f;
    auto out = mixPreviewSamples(voice, 0, 1.0f, 1.0f, {Layout::Stereo, acc}, gain);
    ASSERT_EQ(out.size(), 200u);
    EXPECT_EQ(out[0], 10000);
    EXPECT_EQ(out[1], 10005);
    EXPECT_NEAR(gain, 0.5 * std::pow(1.0005, 100), 1e-5) << "one recovery per frame, not per value";

    // A loud right channel is limited too, and its cut carries into the next frame.
    const auto right = stereoData(10, 0, 32767);
    const std::int16_t two[] = {0, 0};
    gain = 1.0f;
    out = mixPreviewSamples(two, 0, 1.0f, 1.0f, {Layout::Stereo, right}, gain);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 30473);  // 32767 x 0.93
    EXPECT_EQ(out[2], 0);
    EXPECT_GT(out[3], 30473);
    EXPECT_LE(out[3], 31766) << "the gain recovered from 0.93 by one step: no second cut";
    EXPECT_NEAR(gain, 0.93 * 1.0005, 1e-6) << "frame 0 recovered before its right value was cut";
}

TEST(PreviewMix, AnAccompanimentShorterThanTheViewIsSilentBeyondItsEnd) {
    // 150 samples (frames): a sample n counts while 2 (n + 1) < 300 (4 (n + 1) + 3 < 600), so
    // the last one counted is n = 148. The view starts at track sample 100 (window index 1).
    struct Case { Layout layout; std::int64_t start; std::size_t lastLoud; };
    const auto mono = monoData(std::vector<std::int16_t>(150, 1000));
    const auto stereo = stereoData(150, 1000, 1000);
    for (const Case& c : {Case{Layout::Mono, 100, 48}, Case{Layout::Stereo, 100, 48},
                          Case{Layout::Mono, 0, 148}, Case{Layout::Mono, 200, SIZE_MAX}}) {
        SCOPED_TRACE(testing::Message() << (c.layout == Layout::Mono ? "mono" : "stereo") << " from " << c.start);
        const std::vector<std::int16_t> voice(300, 0);
        float gain = 1.0f;
        const auto out = mixPreviewSamples(voice, c.start, 1.0f, 1.0f,
                                           {c.layout, c.layout == Layout::Mono ? mono : stereo}, gain);
        const std::size_t perFrame = c.layout == Layout::Mono ? 1 : 2;
        for (std::size_t k = 0; k < voice.size(); ++k)
            ASSERT_EQ(out[k * perFrame], c.lastLoud != SIZE_MAX && k <= c.lastLoud ? 1000 : 0) << k;
    }
}

TEST(PreviewFile, StereoAccompanimentMakesATwoChannelFileWhoseFadesCountValues) {
    Audition a(1, 20010);  // 20000 frames, 40000 values
    a.setAccompaniment(2.0f, stereoData(30000, 1000, -1000));
    a.app.settings.accompVolume = 1.0f;
    a.app.preview.limiterGain = 1.0f;
    writePreviewFile(a.app, a.app.preview.source);
    const auto bytes = a.bytes();
    ASSERT_EQ(bytes.size(), 44u + 80000u);
    EXPECT_EQ(u16(bytes, 22), 2);
    EXPECT_EQ(u32(bytes, 28), 44100u * 4);
    EXPECT_EQ(u16(bytes, 32), 4);
    const auto values = a.values();
    // The fade-in ends after 8000 values, i.e. with frame 3999.
    EXPECT_EQ(values[7998], 999);  // 1000 x (7998/8000)^1.4 = 999.65
    EXPECT_EQ(values[8000], 1000);
    EXPECT_EQ(values[8001], -1000);
    EXPECT_EQ(values[27999], -1000);
    EXPECT_EQ(values[28000], 999);  // 11999 values before the last one: 1000 x 11999/12000
    EXPECT_EQ(values[39999], 0);
    EXPECT_EQ(values[39998], 0);    // 1000 x 1/12000 rounds down to 0
    EXPECT_EQ(values[39997], -1);   // -1000 x 2/12000 rounds down to -1, x 2/2000 to -1
}

TEST(PreviewFile, MonoAccompanimentFileIsLimitedAndKeepsTheGainForTheNextAudition) {
    Audition a(1, 30010);
    for (long i = 1; i <= 30000; ++i) a.app.windows.sourceWindow[i] = 32767;
    a.setAccompaniment(1.0f, monoData(std::vector<std::int16_t>(40000, 32767)));
    a.app.settings.accompVolume = 0.0f;
    a.app.preview.limiterGain = 1.8f;
    writePreviewFile(a.app, a.app.preview.source);
    const auto bytes = a.bytes();
    EXPECT_EQ(u16(bytes, 22), 1);
    const auto values = a.values();
    ASSERT_EQ(values.size(), 30000u);
    for (std::int16_t v : values) ASSERT_LE(std::abs(v), 32766);
    EXPECT_GT(a.app.preview.limiterGain, 0.90f);
    EXPECT_LT(a.app.preview.limiterGain, 0.97f);
}

TEST(PreviewFile, IsCreatedPrivateAndNeverWrittenThroughALink) {
    Audition a(1, 20010);
    writePreviewFile(a.app, a.app.preview.source);
    struct stat info {};
    ASSERT_EQ(::stat(a.app.preview.path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    Audition planted(1, 20010);
    const std::string target = planted.folder.file("victim");
    wavtest::writeBytes(target, {'k', 'e', 'e', 'p'});
    ASSERT_EQ(::symlink(target.c_str(), planted.app.preview.path.c_str()), 0);
    writePreviewFile(planted.app, planted.app.preview.source);
    EXPECT_EQ(wavtest::readBytes(target), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p'}));
}

}  // namespace
}  // namespace melo
