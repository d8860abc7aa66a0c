// The WAV format of the work file: the checks a file must pass before it is loaded (duration,
// header, memory) with their messages, the loading of its samples into the work track, and
// the 44-byte header in front of every file the program writes.
//
// Only RIFF/WAVE with 16-bit linear PCM mono is accepted. Numbers in a file are
// little-endian. Positions inside the header bytes are 1-based (position 1 is the first byte
// of the file), as the data start of the work track is.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace melo {

struct AppState;
struct MessageLines;

// --- Reading header fields --------------------------------------------------------------------
// All take 1-based positions and never look outside `bytes`: a tag or field that would lie past
// the end (or before the start) is simply not there.
namespace riff {

bool tagAt(std::span<const std::uint8_t> bytes, std::int64_t pos, std::string_view tag);
std::optional<std::uint16_t> u16At(std::span<const std::uint8_t> bytes, std::int64_t pos);
std::optional<std::uint32_t> u32At(std::span<const std::uint8_t> bytes, std::int64_t pos);

// The first position p >= from at which `tag` starts and the `trailing` bytes behind the tag
// also lie inside `bytes`; 0 when there is none.
std::int64_t findTag(std::span<const std::uint8_t> bytes, std::string_view tag, std::int64_t from,
                     std::int64_t trailing = 0);

}  // namespace riff

// How many bytes of the work file the header check looks at.
inline constexpr std::size_t kWorkHeaderBytes = 60000;

// The first `maxBytes` bytes of a file (all of it when it is shorter); empty when the file
// cannot be opened.
std::optional<std::vector<std::uint8_t>> readFileHead(const std::string& path, std::size_t maxBytes);

// --- Duration ---------------------------------------------------------------------------------

enum class DurationCheck { Accept, TooShort, TooLong };

// On the length the media player reports (0 when it cannot open the file): less than 8 s is
// too short, more than 20 min too long; 8 s and 20 min exactly pass.
DurationCheck checkWorkDuration(double durationMs);

// The three message lines for a refused duration; nothing is changed for Accept.
void setDurationRejectionLines(MessageLines& lines, DurationCheck result);

// --- Header -----------------------------------------------------------------------------------

enum class HeaderRejection { None, NotRiff, NoFmt, NoData, NotMono, BadRate, Not16Bit, NoMemory };

// Checks the first bytes of the work file (at most kWorkHeaderBytes) and the memory the
// samples will need. The first failing check decides; None means accepted. Fills channels,
// sampleRate, bitsPerSample, dataStart and dataBytes of app.workTrack as far as they were
// read (they stay set on NotMono, BadRate, Not16Bit and NoMemory). The caller has preset
// message line 1 to the "Problem mit ..." text and line 2 to empty; a rejection sets lines 2
// and 3 where its message differs. The derived sizes are left to the caller.
HeaderRejection checkWorkHeader(AppState& app, const std::vector<std::uint8_t>& headerBytes,
                                std::uint32_t availableMemoryBytes);

// How long the message of a rejection stays up (0 for None).
int headerRejectionWaitMs(HeaderRejection rejection);
// Whether the screen is cleared before the message is shown.
bool headerRejectionClearsScreen(HeaderRejection rejection);

// --- Samples ----------------------------------------------------------------------------------

// After an accepted header: sets sampleCount = dataBytes / 2 and fills workTrack.samples
// (index k + 1 holds sample k of the data chunk; index 0 and the 500 indices above
// sampleCount are 0) from file position dataStart on. Samples missing at the end of a short
// file stay 0. Also creates the filtered track, -500 .. sampleCount + 500, all 0. Returns
// false, changing nothing, when the file cannot be opened.
bool loadWorkSamples(AppState& app, const std::string& filePath);

// --- Writing ----------------------------------------------------------------------------------

// The 44-byte header of a 16-bit PCM file with `dataBytes` bytes of samples (channels
// interleaved, left first). The channel count is rounded to a whole number.
std::array<std::uint8_t, 44> buildWavHeader(float channels, std::int32_t sampleRate,
                                           std::int32_t dataBytes);

}  // namespace melo
