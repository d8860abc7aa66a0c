#include "audio/accompaniment_header.h"

#include <cstdint>
#include <span>

#include "audio/wav_format.h"

namespace melo {
namespace {

constexpr std::int64_t kFmtFieldBytes = 24;  // tag, size and the fields up to the bits per sample
constexpr std::int64_t kChunkHeadBytes = 8;
constexpr std::int64_t kLastPosition = INT32_MAX;
constexpr int kMostChunks = 100000;  // a walk through a damaged file ends in any case

// `count` bytes from position `pos`: from the first bytes where they lie there, else from the
// file; fewer where the file ends.
class ChunkBytes {
public:
    ChunkBytes(std::span<const std::uint8_t> head, const FileBytesAt& bytesAt) : head_(head), bytesAt_(bytesAt) {}

    std::vector<std::uint8_t> at(std::int64_t pos, std::int64_t count) const {
        const auto headSize = static_cast<std::int64_t>(head_.size());
        if (pos >= 1 && pos - 1 + count <= headSize)
            return {head_.begin() + (pos - 1), head_.begin() + (pos - 1 + count)};
        if (!bytesAt_ || pos < 1) return {};
        return bytesAt_(pos, static_cast<std::size_t>(count));
    }

private:
    std::span<const std::uint8_t> head_;
    const FileBytesAt& bytesAt_;
};

struct Walked {
    std::int64_t fmtPos = 0, dataPos = 0;
    std::vector<std::uint8_t> fmt;  // the format chunk's first kFmtFieldBytes bytes
    std::uint32_t dataBytes = 0;
};

Walked walkChunks(const ChunkBytes& bytes, std::int64_t riffPos) {
    Walked w;
    std::int64_t p = riffPos + 12;
    for (int n = 0; n < kMostChunks && p <= kLastPosition; ++n) {
        const std::vector<std::uint8_t> head = bytes.at(p, kChunkHeadBytes);
        if (static_cast<std::int64_t>(head.size()) < kChunkHeadBytes) break;
        const std::uint32_t size = *riff::u32At(head, 5);
        if (w.fmtPos == 0 && riff::tagAt(head, 1, "fmt ")) {
            std::vector<std::uint8_t> fmt = bytes.at(p, kFmtFieldBytes);
            if (static_cast<std::int64_t>(fmt.size()) == kFmtFieldBytes) {
                w.fmtPos = p;
                w.fmt = std::move(fmt);
            }
        } else if (w.fmtPos != 0 && riff::tagAt(head, 1, "data")) {
            w.dataPos = p;
            w.dataBytes = size;
            break;
        }
        p += kChunkHeadBytes + static_cast<std::int64_t>(size) + (size & 1);
    }
    return w;
}

}  // namespace

AccompanimentHeader parseAccompanimentHeader(const std::vector<std::uint8_t>& headerBytes,
                                             const FileBytesAt& bytesAt) {
    const std::span<const std::uint8_t> bytes(headerBytes);
    AccompanimentHeader h;

    h.riffPos = riff::findTag(bytes, "RIFF", 1);
    if (h.riffPos == 0 || !riff::tagAt(bytes, h.riffPos + 8, "WAVE")) {
        h.outcome = AccompanimentHeader::Outcome::NotRiffWave;
        return h;
    }

    Walked w = walkChunks(ChunkBytes(bytes, bytesAt), h.riffPos);
    if (w.fmtPos == 0) {
        // "fmt " needs its fields up to the bits per sample (F + 22, two bytes): 20 bytes
        // behind the tag.
        w.fmtPos = riff::findTag(bytes, "fmt ", h.riffPos, 20);
        if (w.fmtPos != 0) w.fmt.assign(bytes.begin() + (w.fmtPos - 1), bytes.begin() + (w.fmtPos - 1 + kFmtFieldBytes));
    }
    if (w.fmtPos != 0 && w.dataPos == 0) {
        // "data" needs its size: 4 bytes behind the tag.
        w.dataPos = riff::findTag(bytes, "data", w.fmtPos, 4);
        if (w.dataPos != 0) w.dataBytes = *riff::u32At(bytes, w.dataPos + 4);
    }
    h.fmtPos = w.fmtPos;
    h.dataPos = w.dataPos;
    if (h.fmtPos == 0 || h.dataPos == 0 || h.dataPos + 8 > kLastPosition) {
        h.outcome = AccompanimentHeader::Outcome::ChunkMissing;
        return h;
    }

    h.channels = static_cast<float>(static_cast<std::int16_t>(*riff::u16At(w.fmt, 11)));
    h.sampleRate = static_cast<std::int32_t>(*riff::u32At(w.fmt, 13));
    h.bitsPerSample = static_cast<std::int16_t>(*riff::u16At(w.fmt, 23));
    h.dataStart = static_cast<std::int32_t>(h.dataPos + 8);
    h.dataBytes = static_cast<std::int32_t>(w.dataBytes);
    h.outcome = AccompanimentHeader::Outcome::Ok;
    return h;
}

}  // namespace melo
