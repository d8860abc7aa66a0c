// The SDL audio player: turning WAV samples into what a device plays, the clock-driven silent
// playback, and real playback through SDL's disk driver (which writes what it plays to a file).
#include <gtest/gtest.h>
#include <unistd.h>

#include <SDL.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <cstring>
#include <thread>

#include "platform/sdl/audio_samples.h"
#include "platform/sdl/sdl_audio_player.h"
#include "tests/sdl/window_test_support.h"

namespace melo::sdl {
namespace {

// Reads the bytes back as floats in the machine's own byte order, so it suits only results in a
// 32-bit float format. The copy through memcpy avoids any alignment demand on the byte buffer, and
// up to three left-over bytes are dropped.
std::vector<float> floats(const PlayableAudio& audio) {
    std::vector<float> values(audio.bytes.size() / 4);
    std::memcpy(values.data(), audio.bytes.data(), values.size() * 4);
    return values;
}

WavProbe probe(int tag, int channels, int bits, int blockAlign = 0, int subFormat = 0) {
    WavProbe p;
    p.formatTag = tag;
    p.subFormat = subFormat;
    p.channels = channels;
    p.sampleRate = 8000;
    p.bitsPerSample = bits;
    // A blockAlign of 0 asks for tightly packed frames, with each sample rounded up to whole
    // bytes: 2 channels of 16 bits give 4, one channel of 24 bits gives 3, and one of 4 bits gives
    // 1. Any other value is taken as it is, which lets a test describe padded or too small frames.
    p.blockAlign = blockAlign ? blockAlign : channels * ((bits + 7) / 8);
    return p;
}

std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    return std::vector<std::uint8_t>(values.begin(), values.end());
}

TEST(AudioSamples, FormatsSdlPlaysAreKeptByteForByte) {
    struct Case {
        WavProbe probe;
        SDL_AudioFormat format;
    };
    // For tag 0xFFFE the sample type comes from the sub-format, the last argument: 1 expects
    // integer samples, 3 expects float.
    const Case cases[] = {
        {probe(1, 1, 8), AUDIO_U8},
        {probe(1, 2, 16), AUDIO_S16LSB},
        {probe(1, 1, 32), AUDIO_S32LSB},
        {probe(3, 2, 32), AUDIO_F32LSB},
        {probe(0xFFFE, 6, 16, 0, 1), AUDIO_S16LSB},
        {probe(0xFFFE, 1, 32, 0, 3), AUDIO_F32LSB},
    };
    // With 25 bytes, each frame size above 1 leaves a part frame: blocks of 4, 8 and 12 all keep
    // 24 bytes, while 8-bit mono keeps all 25.
    const auto data = bytes({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                             21, 22, 23, 24, 25});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.probe.formatTag << "/" << c.probe.bitsPerSample);
        const auto audio = makePlayable(c.probe, data.data(), data.size());
        ASSERT_TRUE(audio);
        EXPECT_EQ(audio->format, c.format);
        EXPECT_EQ(audio->channels, c.probe.channels);
        // Whole frames only: the bytes of a part frame at the end are left out.
        const std::size_t whole = data.size() / static_cast<std::size_t>(c.probe.blockAlign) *
                                  static_cast<std::size_t>(c.probe.blockAlign);
        EXPECT_EQ(audio->bytes, std::vector<std::uint8_t>(data.begin(), data.begin() + whole));
    }
}

TEST(AudioSamples, OtherFormatsBecomeFloatAndOddChannelCountsMono) {
    // 24-bit: the extremes and small values are exact in float.
    const auto pcm24 = bytes({0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF});
    auto audio = makePlayable(probe(1, 1, 24), pcm24.data(), pcm24.size());
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->format, AUDIO_F32SYS);
    EXPECT_EQ(floats(*audio), (std::vector<float>{-1.0f, 8388607.0f / 8388608.0f, 256.0f / 8388608.0f,
                                                  -1.0f / 8388608.0f}));

    // Both values are exact in a float too, so the narrowed samples can be compared for equality.
    // They form one stereo frame, which keeps its two channels.
    double doubles[] = {0.25, -0.5};
    audio = makePlayable(probe(3, 2, 64), reinterpret_cast<const std::uint8_t*>(doubles), sizeof doubles);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_EQ(floats(*audio), (std::vector<float>{0.25f, -0.5f}));

    // Three channels have no SDL layout: their average, mono.
    const std::int16_t three[] = {3000, 6000, -3000, 100, 200, 300};
    // Two frames of 6 bytes: (3000 + 6000 - 3000) / 3 is 2000 and (100 + 200 + 300) / 3 is 200,
    // each then divided by 32768.
    audio = makePlayable(probe(1, 3, 16), reinterpret_cast<const std::uint8_t*>(three), sizeof three);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->channels, 1);
    EXPECT_EQ(floats(*audio), (std::vector<float>{2000.0f / 32768.0f, 200.0f / 32768.0f}));

    // Padded frames (a block larger than its samples) are repacked.
    const auto padded = bytes({0x00, 0x40, 0xEE, 0xEE, 0x00, 0xC0, 0xEE, 0xEE});
    // The block of 4 holds one 2-byte sample and two filler bytes. 0x4000 is 16384, so 0.5, and
    // 0xC000 is -16384, so -0.5; an 0xEE reaching the result would show as an extra or changed
    // value.
    audio = makePlayable(probe(1, 1, 16, 4), padded.data(), padded.size());
    ASSERT_TRUE(audio);
    EXPECT_EQ(floats(*audio), (std::vector<float>{0.5f, -0.5f}));
}

TEST(AudioSamples, CompressedAndMalformedFormatsAreNotPlayable) {
    WavProbe noRate = probe(1, 1, 16);
    noRate.sampleRate = 0;
    // In order: a compressed tag, 40-bit integers, 16-bit floats, no channels, a block of 2 for
    // frames that need 4, a zero rate, and an extensible format whose sub-format is neither 1 nor
    // 3. The entry without channels also has a blockAlign of 0, so it has to be turned down before
    // anything is divided by the frame size.
    const WavProbe cases[] = {probe(2, 1, 4),  probe(1, 1, 40), probe(3, 1, 16), probe(1, 0, 16),
                              probe(1, 2, 16, 2), noRate, probe(0xFFFE, 1, 16, 0, 2)};
    const auto data = bytes({0, 0, 0, 0});
    for (const WavProbe& p : cases) {
        // The format check and the conversion must agree, so each case goes through both.
        EXPECT_FALSE(playableFormat(p)) << p.formatTag << "/" << p.bitsPerSample;
        EXPECT_FALSE(makePlayable(p, data.data(), data.size()));
    }
}

// 16-bit mono at 8000 Hz: one second is 16000 bytes.
std::string ramp(int frames) {
    std::string data;
    for (int i = 0; i < frames; ++i) {
        // The conversion to unsigned wraps modulo 65536, which gives the two's complement bits of
        // a negative sample: frame 0 is -9000, or 0xDCD8, stored low byte first as D8 DC.
        const auto v = static_cast<std::uint16_t>(i * 37 - 9000);
        data += static_cast<char>(v & 0xFF);
        data += static_cast<char>(v >> 8);
    }
    return data;
}

TEST(SilentAudioPlayer, PlaysByTheClockWhenThereIsNoDevice) {
    test::TempFolder folder;
    folder.write("one.wav", test::wavFile(1, 1, 8000, 16, ramp(8000)));
    // The player reads this variable through the lambda, so the test moves time by assigning to
    // it. The clock counts seconds and positions are milliseconds; starting at 5 rather than 0
    // shows that the position is measured from play().
    double now = 5.0;
    SdlAudioPlayer player([&] { return now; }, false);
    ASSERT_EQ(player.open(folder.file("one.wav")), 0);
    EXPECT_DOUBLE_EQ(player.lengthMs(), 1000.0);
    EXPECT_DOUBLE_EQ(player.positionMs(), 0.0);

    player.play();
    EXPECT_FALSE(player.playingThroughDevice());
    now = 5.25;
    EXPECT_DOUBLE_EQ(player.positionMs(), 250.0);
    now = 5.5;
    player.stop();
    // The 3.5 seconds that pass after stop() must not count: the position stays at (5.5 - 5.0) *
    // 1000.
    now = 9.0;
    EXPECT_DOUBLE_EQ(player.positionMs(), 500.0) << "stopped where it was";

    player.play();  // from the start again
    now = 9.1;
    // 9.1 has no exact binary form, so this difference is compared with a tolerance, unlike the
    // quarter and half seconds above.
    EXPECT_NEAR(player.positionMs(), 100.0, 1e-9);
    now = 30.0;
    EXPECT_DOUBLE_EQ(player.positionMs(), 1000.0) << "held at the end";

    player.close();
    EXPECT_DOUBLE_EQ(player.lengthMs(), 0.0);
}

TEST(SilentAudioPlayer, LengthComesFromTheDeclaredSizeAndBadFilesDoNotOpen) {
    test::TempFolder folder;
    // Declares two seconds but holds a few samples (a file cut short).
    folder.write("short.wav", test::wavFile(1, 1, 8000, 16, ramp(10), 32000));
    // A well-formed WAV header with a compressed format, so it must be reported as unsupported and
    // not as unreadable.
    folder.write("adpcm.wav", test::wavFile(2, 1, 8000, 4, std::string(100, '\0')));
    folder.write("text.wav", "not a wave file at all");
    SdlAudioPlayer player([] { return 0.0; }, false);

    ASSERT_EQ(player.open(folder.file("short.wav")), 0);
    // 32000 declared bytes at 16000 bytes a second make 2000 ms; the ten frames really present
    // would give only 1.25 ms.
    EXPECT_DOUBLE_EQ(player.lengthMs(), 2000.0);

    const std::pair<const char*, int> bad[] = {{"missing.wav", SdlAudioPlayer::kCannotRead},
                                               {"text.wav", SdlAudioPlayer::kCannotRead},
                                               {"adpcm.wav", SdlAudioPlayer::kUnsupportedFormat}};
    // short.wav is still open when the loop starts, so the zero length after the first failure
    // shows that a failed open also drops the file opened before.
    for (const auto& [name, code] : bad) {
        EXPECT_EQ(player.open(folder.file(name)), code) << name;
        EXPECT_DOUBLE_EQ(player.lengthMs(), 0.0) << name;
    }

    // The audition file is never played through a link planted under its name.
    ASSERT_EQ(::symlink(folder.file("short.wav").c_str(), folder.file("link.wav").c_str()), 0);
    // The link leads to a file that opened above, so only the link policy can cause this refusal;
    // the same path opens again with Follow.
    EXPECT_EQ(player.open(folder.file("link.wav"), LinkPolicy::Refuse), SdlAudioPlayer::kCannotRead);
    EXPECT_DOUBLE_EQ(player.lengthMs(), 0.0);
    EXPECT_EQ(player.open(folder.file("link.wav"), LinkPolicy::Follow), 0);
}

TEST(DeviceAudioPlayer, TheDeviceGetsTheFileSamplesAndThePositionReachesTheEnd) {
    test::TempFolder folder;
    const std::string samples = ramp(800);  // 100 ms
    folder.write("ramp.wav", test::wavFile(1, 1, 8000, 16, samples));
    const std::string played = folder.file("played.raw");
    // Both variables must be set before the player starts SDL's audio, which picks its driver from
    // the environment. They are declared outside the inner block so that they outlast the player.
    test::ScopedVariable driver("SDL_AUDIODRIVER", "disk");
    test::ScopedVariable output("SDL_DISKAUDIOFILE", played);
    {
        SdlAudioPlayer player([] { return SDL_GetTicks() / 1000.0; });
        ASSERT_EQ(player.open(folder.file("ramp.wav")), 0);
        // Twice: the second play starts again from the beginning on the same device.
        for (int round = 0; round < 2; ++round) {
            player.play();
            ASSERT_TRUE(player.playingThroughDevice()) << SDL_GetError();
            // In the second round the position was last at 100 ms, so a value below 50 shows that
            // play() went back to the beginning.
            EXPECT_LT(player.positionMs(), 50.0);
            double last = 0.0;
            // Up to 600 waits of 5 ms give the 100 ms sound at least 3 seconds to finish on a slow
            // machine; the loop leaves as soon as the end is reached. On the way the position may
            // stand still but never go back.
            for (int i = 0; i < 600 && last < player.lengthMs(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                const double position = player.positionMs();
                EXPECT_GE(position, last);
                last = position;
            }
            EXPECT_DOUBLE_EQ(last, 100.0);
        }
        player.close();
    }
    std::ifstream in(played, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file also holds the second round, so only its first 1600 bytes are compared. They match
    // the WAV data only if the device took the samples unconverted and with nothing ahead of them.
    ASSERT_GE(written.size(), samples.size());
    EXPECT_EQ(written.substr(0, samples.size()), samples);
}

// Without a sound card the ALSA library writes eight error lines to the terminal when a
// device is asked for; the player plays silently then, and the terminal stays clean.
TEST(DeviceAudioPlayer, NoSoundCardLeavesNothingOnTheTerminal) {
    test::TempFolder folder;
    folder.write("ramp.wav", test::wavFile(1, 1, 8000, 16, ramp(80)));
    test::ScopedVariable driver("SDL_AUDIODRIVER", "alsa");
    testing::internal::CaptureStderr();
    std::string driverUsed;
    {
        SdlAudioPlayer player([] { return SDL_GetTicks() / 1000.0; });
        ASSERT_EQ(player.open(folder.file("ramp.wav")), 0);
        player.play();
        // SDL returns null when no audio driver is running, and a std::string must not be assigned
        // from null. The name is taken before close(), while the player still has its audio in
        // use.
        if (const char* name = SDL_GetCurrentAudioDriver()) driverUsed = name;
        player.close();
    }
    // Ends the capture before the possible skip below, which returns from the test and would
    // otherwise leave stderr redirected.
    const std::string terminal = testing::internal::GetCapturedStderr();
    if (driverUsed != "alsa") GTEST_SKIP() << "SDL's audio was already running on " << driverUsed;
    // Only ALSA's own message prefix is searched for, so other output on stderr does not fail the
    // test.
    EXPECT_EQ(terminal.find("ALSA lib"), std::string::npos) << terminal;
}

}  // namespace
}  // namespace melo::sdl
