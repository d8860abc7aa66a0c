/*
 * Decides whether WAV samples can be played and brings them into a layout SDL accepts. The format
 * check comes first and guards everything after it: the block size it has verified is what the
 * frame count is divided by and what each sample read relies on. Data that already fits is copied
 * in one piece; the rest is decoded sample by sample to float, frame by frame, and averaged to one
 * channel where SDL has no matching layout.
 */
#include "platform/sdl/audio_samples.h"

#include <cstring>

namespace melo::sdl {
namespace {

constexpr int kPcm = 1;
constexpr int kFloat = 3;
constexpr int kExtensible = 0xFFFE;

// An extensible header only says that the real tag is in the sub-format.
int effectiveTag(const WavProbe& p) { return p.formatTag == kExtensible ? p.subFormat : p.formatTag; }

// Bytes of one sample in the file.
int containerBytes(const WavProbe& p) { return (p.bitsPerSample + 7) / 8; }

bool sdlHasLayout(int channels) {
    return channels == 1 || channels == 2 || channels == 4 || channels == 6 || channels == 8;
}

// The SDL format the file's samples already are in, or 0 when they need converting.
SDL_AudioFormat nativeFormat(const WavProbe& p) {
    const int tag = effectiveTag(p);
    if (tag == kPcm) {
        // Chosen by whole bytes, so 12-bit samples, stored in two bytes, count as 16-bit.
        // Three-byte samples have no SDL format and fall to 0.
        switch (containerBytes(p)) {
            case 1: return AUDIO_U8;
            case 2: return AUDIO_S16LSB;
            case 4: return AUDIO_S32LSB;
            default: return 0;
        }
    }
    if (tag == kFloat && p.bitsPerSample == 32) return AUDIO_F32LSB;
    return 0;
}

// One sample as a value in -1..1.
float sampleValue(const std::uint8_t* s, int tag, int bytes) {
    // For floats, a size other than 4 is read as 8 bytes; playableFormat admits only 32 and 64
    // bits. memcpy is used because a sample may lie at an unaligned address.
    if (tag == kFloat) {
        if (bytes == 4) {
            float f;
            std::memcpy(&f, s, 4);
            return f;
        }
        double d;
        std::memcpy(&d, s, 8);
        return static_cast<float>(d);
    }
    switch (bytes) {
        // 8-bit samples are unsigned with silence at 128: 0 becomes -1, 128 becomes 0 and 255
        // about 0.992.
        case 1: return (static_cast<int>(s[0]) - 128) / 128.0f;
        case 2: return static_cast<std::int16_t>(s[0] | (s[1] << 8)) / 32768.0f;
        case 3: {
            // The three bytes go into the top of a 32-bit word so that the shift back by 8 carries
            // the sign along. Bytes 00 00 80 become -8388608 after the shift, which is -1.0.
            const std::int32_t v = static_cast<std::int32_t>(
                (std::uint32_t{s[0]} << 8) | (std::uint32_t{s[1]} << 16) | (std::uint32_t{s[2]} << 24));
            return static_cast<float>((v >> 8) / 8388608.0);
        }
        default: {
            const std::int32_t v = static_cast<std::int32_t>(
                std::uint32_t{s[0]} | (std::uint32_t{s[1]} << 8) | (std::uint32_t{s[2]} << 16) |
                (std::uint32_t{s[3]} << 24));
            return static_cast<float>(v / 2147483648.0);
        }
    }
}

}  // namespace

bool playableFormat(const WavProbe& p) {
    if (p.channels <= 0 || p.sampleRate <= 0) return false;
    const int tag = effectiveTag(p);
    const int bytes = containerBytes(p);
    const bool known = (tag == kPcm && bytes >= 1 && bytes <= 4) ||
                       (tag == kFloat && (p.bitsPerSample == 32 || p.bitsPerSample == 64));
    // A frame must hold all its samples; a larger block (padding) is skipped over.
    return known && p.blockAlign >= p.channels * bytes;
}

std::optional<PlayableAudio> makePlayable(const WavProbe& p, const std::uint8_t* data,
                                          std::size_t count) {
    if (!playableFormat(p)) return std::nullopt;
    const int tag = effectiveTag(p);
    const int bytes = containerBytes(p);
    // An incomplete frame at the end is dropped: 10 bytes with a block of 4 give 2 frames. The
    // check above has ensured that blockAlign is at least 1.
    const std::size_t frames = count / static_cast<std::size_t>(p.blockAlign);

    PlayableAudio out;
    out.sampleRate = p.sampleRate;
    const SDL_AudioFormat native = nativeFormat(p);
    // Padded frames cannot be copied as they are, since SDL would play the padding as samples.
    if (native != 0 && sdlHasLayout(p.channels) && p.blockAlign == p.channels * bytes) {
        out.format = native;
        out.channels = p.channels;
        out.bytes.assign(data, data + frames * static_cast<std::size_t>(p.blockAlign));
        return out;
    }

    // The decoded floats are in the machine's own byte order, unlike the little-endian data of the
    // file.
    out.format = AUDIO_F32SYS;
    out.channels = sdlHasLayout(p.channels) ? p.channels : 1;
    out.bytes.resize(frames * static_cast<std::size_t>(out.channels) * sizeof(float));
    std::uint8_t* target = out.bytes.data();
    const auto put = [&target](float v) {
        std::memcpy(target, &v, sizeof v);
        target += sizeof v;
    };
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint8_t* frame = data + f * static_cast<std::size_t>(p.blockAlign);
        if (out.channels == p.channels) {
            for (int c = 0; c < p.channels; ++c) put(sampleValue(frame + c * bytes, tag, bytes));
        } else {
            // The mean, not the sum, keeps the mix in range: 0.9, 0.3 and 0.0 give 0.4.
            double sum = 0.0;
            for (int c = 0; c < p.channels; ++c) sum += sampleValue(frame + c * bytes, tag, bytes);
            put(static_cast<float>(sum / p.channels));
        }
    }
    return out;
}

}  // namespace melo::sdl
