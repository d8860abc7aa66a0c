#include "audio/accompaniment_header.h"

#include <span>

#include "audio/wav_format.h"

namespace melo {

AccompanimentHeader parseAccompanimentHeader(const std::vector<std::uint8_t>& headerBytes) {
    const std::span<const std::uint8_t> bytes(headerBytes);
    AccompanimentHeader h;

    h.riffPos = riff::findTag(bytes, "RIFF", 1);
    if (h.riffPos == 0 || !riff::tagAt(bytes, h.riffPos + 8, "WAVE")) {
        h.outcome = AccompanimentHeader::Outcome::NotRiffWave;
        return h;
    }

    // "fmt " needs its fields up to the bits per sample (F + 22, two bytes): 20 bytes behind
    // the tag. "data" needs its size: 4 bytes behind the tag.
    h.fmtPos = riff::findTag(bytes, "fmt ", h.riffPos, 20);
    if (h.fmtPos != 0) h.dataPos = riff::findTag(bytes, "data", h.fmtPos, 4);
    if (h.fmtPos == 0 || h.dataPos == 0) {
        h.outcome = AccompanimentHeader::Outcome::ChunkMissing;
        return h;
    }

    h.channels = static_cast<float>(static_cast<std::int16_t>(*riff::u16At(bytes, h.fmtPos + 10)));
    h.sampleRate = static_cast<std::int32_t>(*riff::u32At(bytes, h.fmtPos + 12));
    h.bitsPerSample = static_cast<std::int16_t>(*riff::u16At(bytes, h.fmtPos + 22));
    h.dataStart = static_cast<std::int32_t>(h.dataPos + 8);
    h.dataBytes = static_cast<std::int32_t>(*riff::u32At(bytes, h.dataPos + 4));
    h.outcome = AccompanimentHeader::Outcome::Ok;
    return h;
}

}  // namespace melo
