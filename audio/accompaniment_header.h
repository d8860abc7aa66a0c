// The header of an accompaniment file, read more leniently than the work file's: "RIFF" may
// stand anywhere in the first bytes, and "fmt " and "data" are found by plain text search.
// Only parsing happens here; the checks against the work track and the messages are the
// loader's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace melo {

// How many bytes of the accompaniment file the header is looked for in.
inline constexpr std::size_t kAccompanimentHeaderBytes = 7000;

struct AccompanimentHeader {
    enum class Outcome { Ok, NotRiffWave, ChunkMissing };
    Outcome outcome = Outcome::NotRiffWave;
    // 1-based positions inside the bytes read (= file positions); 0 where not found.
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

// Parses the first bytes of an accompaniment file (at most kAccompanimentHeaderBytes):
// R = the first "RIFF", which needs "WAVE" at R + 8 (else NotRiffWave); F = the first "fmt " at
// or after R, D = the first "data" at or after F (either missing: ChunkMissing). A chunk whose
// fields (up to the bits per sample at F + 22, the size at D + 4) would lie past the end of
// the bytes counts as missing.
AccompanimentHeader parseAccompanimentHeader(const std::vector<std::uint8_t>& headerBytes);

}  // namespace melo
