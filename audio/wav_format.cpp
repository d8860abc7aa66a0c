#include "audio/wav_format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <fstream>

#include "state/app_state.h"
#include "platform/cp437.h"

namespace melo {

using namespace melo::literals;

namespace riff {

namespace {
// Whether `width` bytes starting at 1-based `pos` lie inside `bytes`.
bool inside(std::span<const std::uint8_t> bytes, std::int64_t pos, std::int64_t width) {
    return pos >= 1 && width >= 0 &&
           pos - 1 + width <= static_cast<std::int64_t>(bytes.size());
}
}  // namespace

bool tagAt(std::span<const std::uint8_t> bytes, std::int64_t pos, std::string_view tag) {
    if (!inside(bytes, pos, static_cast<std::int64_t>(tag.size()))) return false;
    return std::equal(tag.begin(), tag.end(), bytes.begin() + (pos - 1),
                      [](char t, std::uint8_t b) { return static_cast<std::uint8_t>(t) == b; });
}

std::optional<std::uint16_t> u16At(std::span<const std::uint8_t> bytes, std::int64_t pos) {
    if (!inside(bytes, pos, 2)) return std::nullopt;
    const std::size_t i = static_cast<std::size_t>(pos - 1);
    return static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8));
}

std::optional<std::uint32_t> u32At(std::span<const std::uint8_t> bytes, std::int64_t pos) {
    if (!inside(bytes, pos, 4)) return std::nullopt;
    const std::size_t i = static_cast<std::size_t>(pos - 1);
    return static_cast<std::uint32_t>(bytes[i]) | static_cast<std::uint32_t>(bytes[i + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[i + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[i + 3]) << 24;
}

std::int64_t findTag(std::span<const std::uint8_t> bytes, std::string_view tag, std::int64_t from,
                     std::int64_t trailing) {
    const std::int64_t width = static_cast<std::int64_t>(tag.size()) + trailing;
    for (std::int64_t p = std::max<std::int64_t>(from, 1); inside(bytes, p, width); ++p)
        if (tagAt(bytes, p, tag)) return p;
    return 0;
}

}  // namespace riff

std::optional<std::vector<std::uint8_t>> readFileHead(const std::string& path, std::size_t maxBytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes(maxBytes);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(maxBytes));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// --- Duration ---------------------------------------------------------------------------------

DurationCheck checkWorkDuration(double durationMs) {
    if (durationMs < 8000.0) return DurationCheck::TooShort;
    if (durationMs > 1200000.0) return DurationCheck::TooLong;
    return DurationCheck::Accept;
}

void setDurationRejectionLines(MessageLines& lines, DurationCheck result) {
    if (result == DurationCheck::Accept) return;
    lines.line1 = result == DurationCheck::TooShort ? "Datei ist zu kurz.  8 Sekunden minimal."_cp437
                                                    : "Datei ist zu lang.  20 Minuten maximal."_cp437;
    lines.line2.clear();
    lines.line3 = "Das Programm wird beendet."_cp437;
}

// --- Header -----------------------------------------------------------------------------------

namespace {

constexpr std::uint64_t kMemoryReserveBytes = 10'000'000;

// "fmt " directly behind "WAVE" or behind one or two other chunks, each skipped by its size as
// it stands. The format fields up to the bits per sample must lie inside the bytes read.
std::int64_t findFormatChunk(std::span<const std::uint8_t> bytes) {
    std::int64_t p = 13;
    for (int skipped = 0; !riff::tagAt(bytes, p, "fmt "); ++skipped) {
        if (skipped == 2) return 0;
        const auto size = riff::u32At(bytes, p + 4);
        if (!size) return 0;
        p += 8 + static_cast<std::int64_t>(*size);  // 64-bit: no size can overflow it
        if (p > static_cast<std::int64_t>(bytes.size())) return 0;
    }
    return riff::u16At(bytes, p + 22) ? p : 0;
}

// The data chunk: the first one reached by walking the chunks from "fmt " on (sizes padded to
// even). Where that walk finds none, the first text "data" behind a 16-byte format body is
// taken, whatever chunk it belongs to. Its size field must lie inside the bytes read.
std::int64_t findDataChunk(std::span<const std::uint8_t> bytes, std::int64_t fmtPos) {
    for (std::int64_t p = fmtPos; riff::u32At(bytes, p + 4);) {
        if (riff::tagAt(bytes, p, "data")) return p;
        const std::uint32_t size = *riff::u32At(bytes, p + 4);
        p += 8 + static_cast<std::int64_t>(size) + (size & 1);
    }
    return riff::findTag(bytes, "data", fmtPos + 24, 4);
}

// sampleRate / 1000 rounded down (also for a negative rate from a broken header).
std::int32_t wholeKilohertz(std::int32_t sampleRate) {
    std::int32_t k = sampleRate / 1000;
    if (sampleRate % 1000 != 0 && sampleRate < 0) --k;
    return k;
}

}  // namespace

HeaderRejection checkWorkHeader(AppState& app, const std::vector<std::uint8_t>& headerBytes,
                                std::uint32_t availableMemoryBytes) {
    const std::span<const std::uint8_t> bytes(headerBytes);
    MessageLines& msg = app.messages;
    WorkTrack& track = app.workTrack;

    if (!riff::tagAt(bytes, 1, "RIFF") || !riff::tagAt(bytes, 9, "WAVE")) {
        msg.line2 = "Die Audiodatei beginnt nicht wie vorgeschrieben."_cp437;
        msg.line3 = "Datei ist vermutlich nicht RIFF WAVE."_cp437;
        return HeaderRejection::NotRiff;
    }

    const std::int64_t fmtPos = findFormatChunk(bytes);
    if (fmtPos == 0) {
        msg.line2.clear();
        msg.line3 = "fmt Chunk mit einfacher Suche nicht auffindbar."_cp437;
        return HeaderRejection::NoFmt;
    }

    const std::int64_t dataPos = findDataChunk(bytes, fmtPos);
    if (dataPos == 0) {
        msg.line2.clear();
        msg.line3 = "Data-Chunk fehlt."_cp437;
        return HeaderRejection::NoData;
    }
    track.dataStart = static_cast<std::int32_t>(dataPos + 8);
    track.dataBytes = static_cast<std::int32_t>(*riff::u32At(bytes, dataPos + 4));

    // findFormatChunk made sure these lie inside the bytes read.
    track.channels = static_cast<float>(static_cast<std::int16_t>(*riff::u16At(bytes, fmtPos + 10)));
    track.sampleRate = static_cast<std::int32_t>(*riff::u32At(bytes, fmtPos + 12));
    track.bitsPerSample = static_cast<std::int16_t>(*riff::u16At(bytes, fmtPos + 22));

    if (track.channels != 1.0f) {
        msg.line2 = "MELODRAXIUM nimmt nur MONO."_cp437;
        msg.line3 = "Beispiel: Solospur aus Mehrspur-Projekt."_cp437;
        return HeaderRejection::NotMono;
    }
    if (track.sampleRate < 43000 || track.sampleRate > 98100) {
        msg.line3 = "Samplerate ist "_cp437 + std::to_string(wholeKilohertz(track.sampleRate)) +
                    " kHz. Leider nur 44 - 96 kHz erlaubt."_cp437;
        return HeaderRejection::BadRate;
    }
    if (track.bitsPerSample != 16) {
        msg.line3 = "Quantisierung nur 16 Bit erlaubt"_cp437;
        return HeaderRejection::Not16Bit;
    }
    // Two arrays of the track's size are allocated (the samples and the filtered track). A
    // negative size, taken as unsigned, is far beyond any memory and is refused here.
    const std::uint64_t needed = 2 * static_cast<std::uint64_t>(static_cast<std::uint32_t>(track.dataBytes));
    if (availableMemoryBytes < kMemoryReserveBytes ||
        availableMemoryBytes - kMemoryReserveBytes < needed) {
        msg.line3 = "Speicherplatz des PC (RAM) zu klein."_cp437;
        return HeaderRejection::NoMemory;
    }
    return HeaderRejection::None;
}

int headerRejectionWaitMs(HeaderRejection rejection) {
    switch (rejection) {
        case HeaderRejection::None: return 0;
        case HeaderRejection::NoFmt:
        case HeaderRejection::NoData: return 10000;
        default: return 12000;
    }
}

bool headerRejectionClearsScreen(HeaderRejection rejection) {
    return rejection == HeaderRejection::NotRiff || rejection == HeaderRejection::NoFmt ||
           rejection == HeaderRejection::NoData;
}

// --- Samples ----------------------------------------------------------------------------------

namespace {
constexpr std::size_t kReadBlockBytes = std::size_t{8} << 20;
}  // namespace

bool loadWorkSamples(AppState& app, const std::string& filePath) {
    std::ifstream in(filePath, std::ios::binary);
    if (!in) return false;

    WorkTrack& track = app.workTrack;
    const std::int32_t count = std::max<std::int32_t>(track.dataBytes, 0) / 2;
    track.sampleCount = count;
    track.samples.assign(static_cast<std::size_t>(count) + 501, 0);
    app.filteredTrack.samples.reset(-500, static_cast<long>(count) + 500, 0);
    if (count == 0 || track.dataStart < 1) return true;

    // The samples go straight into indices 1..count, in big blocks.
    in.seekg(static_cast<std::streamoff>(track.dataStart) - 1);
    auto* dest = reinterpret_cast<char*>(track.samples.data() + 1);
    const std::size_t wanted = static_cast<std::size_t>(count) * 2;
    std::size_t got = 0;
    while (in && got < wanted) {
        in.read(dest + got, static_cast<std::streamsize>(std::min(kReadBlockBytes, wanted - got)));
        got += static_cast<std::size_t>(in.gcount());
    }
    if (got % 2 != 0) dest[got - 1] = 0;  // half a sample at the end of the file counts as missing

    if constexpr (std::endian::native == std::endian::big) {
        for (std::size_t i = 1; i <= got / 2; ++i) {
            const auto v = static_cast<std::uint16_t>(track.samples[i]);
            track.samples[i] = static_cast<std::int16_t>((v >> 8) | (v << 8));
        }
    }
    return true;
}

// --- Writing ----------------------------------------------------------------------------------

std::array<std::uint8_t, 44> buildWavHeader(float channels, std::int32_t sampleRate,
                                           std::int32_t dataBytes) {
    std::array<std::uint8_t, 44> h{};
    auto text = [&h](std::size_t at, std::string_view s) {
        for (std::size_t i = 0; i < s.size(); ++i) h[at + i] = static_cast<std::uint8_t>(s[i]);
    };
    auto put = [&h](std::size_t at, std::uint32_t v, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    // Unsigned arithmetic: the sizes wrap like the 32-bit fields they go into.
    const auto ch = static_cast<std::uint32_t>(std::lround(channels));
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto data = static_cast<std::uint32_t>(dataBytes);
    text(0, "RIFF");
    put(4, data + 36, 4);  // file length - 8, the file being the header and the data
    text(8, "WAVEfmt ");
    put(16, 16, 4);
    put(20, 1, 2);
    put(22, ch, 2);
    put(24, rate, 4);
    put(28, rate * ch * 2, 4);
    put(32, 2 * ch, 2);
    put(34, 16, 2);
    text(36, "data");
    put(40, data, 4);
    return h;
}

}  // namespace melo
