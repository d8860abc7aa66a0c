// Turning the sample data of a WAV file into something an SDL audio device plays.
//
// Formats SDL plays directly (8-bit unsigned, 16- and 32-bit signed, 32-bit float, with 1, 2,
// 4, 6 or 8 channels and no padding in the frames) are kept byte for byte, so the device gets
// exactly the file's samples. Everything else readable (24-bit, 64-bit float, padded frames,
// other channel counts) becomes 32-bit float; channel counts SDL has no layout for are mixed
// down to mono.
#pragma once

#include <SDL_audio.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/wav_probe.h"

namespace melo::sdl {

struct PlayableAudio {
    SDL_AudioFormat format = AUDIO_S16LSB;
    int channels = 1;
    int sampleRate = 0;
    std::vector<std::uint8_t> bytes;  // whole frames only
    int frameBytes() const { return static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels; }
};

// Empty when the format cannot be played (compressed formats, unusual sample sizes, no
// channels or no sample rate). `data` holds the bytes of the data chunk present in the file.
std::optional<PlayableAudio> makePlayable(const WavProbe& probe, const std::uint8_t* data,
                                          std::size_t count);

// Whether makePlayable would accept the format at all, before any sample is read.
bool playableFormat(const WavProbe& probe);

}  // namespace melo::sdl
