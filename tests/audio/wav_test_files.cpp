/*
 * Builds, stores and takes apart small WAV files for audio tests, and runs the sox command line
 * tool for a second reading of them. A file is handled as a list of chunks: riffFile joins them
 * into bytes for writeBytes, while readBytes and chunksOf lead back to the list. The sox helpers
 * hand their arguments to a shell, so paths go through quoted first.
 */
#include "tests/audio/wav_test_files.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace melo::wavtest {

// The process id keeps parallel test processes apart, and the atomic counter does the same for
// folders within one process. Leftovers from an earlier process with the same id are removed, so
// the folder starts empty.
TempFolder::TempFolder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("melodraxium-wav-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // The error_code overload reports failure without throwing; an exception leaving a destructor
    // would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool soxAvailable() {
    static const bool available = std::system("sox --version >/dev/null 2>&1") == 0;
    return available;
}

bool sox(const std::string& arguments) {
    return std::system(("sox " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

// Gives an empty string if the pipe cannot be opened. The exit status is dropped, so a caller that
// depends on success needs sox().
std::string soxOutput(const std::string& arguments) {
    std::string out;
    if (FILE* pipe = ::popen(("sox " + arguments + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

std::string quoted(const std::string& path) {
    // Inside single quotes the shell takes spaces and $ literally, but another single quote would
    // end the quoting.
    if (path.find('\'') != std::string::npos) throw std::invalid_argument("quote in test path");
    return "'" + path + "'";
}

// A file that cannot be opened gives an empty vector, not an exception.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string readText(const std::string& path) {
    const std::vector<std::uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeMono16(const std::string& path, int rate, long frames, const std::function<double(long)>& value) {
    std::vector<std::uint8_t> data;
    data.reserve(static_cast<std::size_t>(frames) * 2);
    for (long n = 0; n < frames; ++n) {
        // Clamping before scaling keeps the result within 16 bits. -1.0 gives -32767, and 0.5
        // gives 16383.5, which rounds away from zero to 16384 and is stored as 0x00 0x40.
        const auto s = static_cast<std::int16_t>(std::lround(std::clamp(value(n), -1.0, 1.0) * 32767));
        data.push_back(static_cast<std::uint8_t>(s & 0xFF));
        data.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
    }
    std::vector<std::uint8_t> fmt(16);
    put16(fmt, 0, 1);
    put16(fmt, 2, 1);
    put32(fmt, 4, static_cast<std::uint32_t>(rate));
    // Bytes per second, then bytes per frame and bits per sample: all three follow from mono
    // 16-bit and must change together.
    put32(fmt, 8, static_cast<std::uint32_t>(rate * 2));
    put16(fmt, 12, 2);
    put16(fmt, 14, 16);
    writeBytes(path, riffFile({{"fmt ", fmt}, {"data", data}}));
}

void put16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) bytes.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

Chunk textChunk(std::string tag, std::string_view text) {
    return {std::move(tag), std::vector<std::uint8_t>(text.begin(), text.end())};
}

std::vector<Chunk> chunksOf(const std::vector<std::uint8_t>& file) {
    std::vector<Chunk> chunks;
    std::size_t at = 12;
    while (at + 8 <= file.size()) {
        // Each byte is widened before its shift; as a plain int, a high last byte would reach the
        // sign bit.
        const std::size_t size = std::size_t{file[at + 4]} | std::size_t{file[at + 5]} << 8 |
                                 std::size_t{file[at + 6]} << 16 | std::size_t{file[at + 7]} << 24;
        if (at + 8 + size > file.size()) throw std::runtime_error("chunk runs past the end");
        Chunk c;
        c.tag.assign(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + 4));
        c.body.assign(file.begin() + static_cast<long>(at + 8),
                      file.begin() + static_cast<long>(at + 8 + size));
        chunks.push_back(std::move(c));
        // The size field leaves out the pad byte, so a 3-byte body moves on by 12.
        at += 8 + size + (size & 1);
    }
    return chunks;
}

std::vector<std::uint8_t> riffFile(const std::vector<Chunk>& chunks) {
    std::vector<std::uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const Chunk& c : chunks) {
        out.insert(out.end(), c.tag.begin(), c.tag.end());
        out.resize(out.size() + 4);
        put32(out, out.size() - 4, static_cast<std::uint32_t>(c.body.size()));
        out.insert(out.end(), c.body.begin(), c.body.end());
        if (c.body.size() % 2 != 0) out.push_back(0);
    }
    // Filled in last, when the length is known: a 16-byte and a 3-byte chunk make 12 + 24 + 12 =
    // 48 bytes, so the field holds 40.
    put32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
    return out;
}

std::int64_t chunkPosition(const std::vector<Chunk>& chunks, std::string_view tag) {
    // Positions count from 1, which leaves 0 free for "not found". The first tag is at offset 12,
    // so 13; after a 16-byte chunk the next is at 37.
    std::int64_t pos = 13;
    for (const Chunk& c : chunks) {
        if (c.tag == tag) return pos;
        pos += 8 + static_cast<std::int64_t>(c.body.size() + c.body.size() % 2);
    }
    return 0;
}

std::vector<std::int16_t> samplesAsSoxReadsThem(const TempFolder& folder, const std::string& wavPath) {
    const std::string raw = folder.file("sox-read.raw");
    // -D turns off dithering, whose noise would make the samples differ from those in the file.
    if (!sox("-D " + quoted(wavPath) + " -t raw -e signed-integer -b 16 -L " + quoted(raw)))
        throw std::runtime_error("sox could not read " + wavPath);
    const std::vector<std::uint8_t> bytes = readBytes(raw);
    std::vector<std::int16_t> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return samples;
}

}  // namespace melo::wavtest
