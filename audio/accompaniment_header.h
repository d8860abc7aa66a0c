// The header of an accompaniment file, read more leniently than the work file's: "RIFF" may
// stand anywhere in the first bytes. "fmt " and "data" are found by walking the chunks from
// "RIFF" on, each skipped by its size, as the work file's reader does; a plain text search
// finds them only where the walk does not, so a "data" inside another chunk (a LIST of tags)
// is never taken for the samples. Only parsing happens here; the checks against the work
// track and the messages are the loader's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace melo {

// How many bytes of the accompaniment file the header is looked for in.
inline constexpr std::size_t kAccompanimentHeaderBytes = 7000;

struct AccompanimentHeader {
    enum class Outcome { Ok, NotRiffWave, ChunkMissing };
    Outcome outcome = Outcome::NotRiffWave;
    // 1-based file positions; 0 where not found.
    std::int64_t riffPos = 0;
    std::int64_t fmtPos = 0;
    std::int64_t dataPos = 0;
    // Set only when the outcome is Ok.
    float channels = 0.0f;
    std::int32_t sampleRate = 0;
    std::int16_t bitsPerSample = 0;
    std::int32_t dataStart = 0;  // 1-based file position of the first data byte
    std::int32_t dataBytes = 0;  // as the header declares it
};

// Reads up to `count` bytes of the file from the 1-based position `pos` (fewer, or none, at
// its end). The chunk walk uses it for chunk heads that lie behind the first bytes.
using FileBytesAt = std::function<std::vector<std::uint8_t>(std::int64_t pos, std::size_t count)>;

// Parses an accompaniment file from its first bytes (at most kAccompanimentHeaderBytes):
// R = the first "RIFF", which needs "WAVE" at R + 8 (else NotRiffWave). The chunks from R + 12
// on are walked (sizes padded to even): F = the first "fmt " chunk whose fields up to the bits
// per sample (F + 22) can be read, D = the first "data" chunk behind it. Where the walk finds
// no "fmt ", F is the first text "fmt " at or after R; where it finds no "data", D is the first
// text "data" at or after F, both inside the first bytes with their fields. Either missing:
// ChunkMissing. Without `bytesAt` the walk stays inside the first bytes; with it, it goes on
// through the file (positions up to 2^31 - 1).
AccompanimentHeader parseAccompanimentHeader(const std::vector<std::uint8_t>& headerBytes,
                                             const FileBytesAt& bytesAt = {});

}  // namespace melo
