/*
 * Finds the format, sample position and playing length of a WAV file from its first bytes.
 * probeWavFile opens the path, probeWavDescriptor reads the start of the open file, and
 * probeWavBytes walks the chunks in that memory until it meets the sample data. A failure at any
 * stage comes back as an empty result.
 */
#include "platform/wav_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace melo {
namespace {

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}
std::uint16_t le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

std::optional<WavProbe> probeWavBytes(const std::uint8_t* bytes, std::size_t count,
                                      std::uint64_t fileSize) {
    if (count < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavProbe probe;
    bool haveFormat = false;
    std::uint64_t pos = 12;
    // Walk the chunks; each chunk's size is padded to an even number of bytes.
    while (pos + 8 <= count) {
        const std::uint8_t* header = bytes + pos;
        const std::uint64_t size = le32(header + 4);
        // Positions are 64-bit, so adding a 32-bit chunk size cannot wrap.
        const std::uint64_t body = pos + 8;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > count) return std::nullopt;
            const std::uint8_t* f = bytes + body;
            probe.formatTag = le16(f);
            probe.channels = le16(f + 2);
            probe.sampleRate = static_cast<int>(std::min<std::uint32_t>(le32(f + 4), 0x7FFFFFFF));
            probe.byteRate = le32(f + 8);
            probe.blockAlign = le16(f + 12);
            probe.bitsPerSample = le16(f + 14);
            // subFormat lies past the 16 bytes checked above, so both the declared size and the
            // bytes at hand are tested again; if either is short, the field is left alone and the
            // probe goes on.
            if (probe.formatTag == 0xFFFE && size >= 40 && body + 26 <= count)
                probe.subFormat = le16(f + 24);
            haveFormat = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            // The format must come before the data, and a zero byte rate would divide by zero
            // below.
            if (!haveFormat || probe.byteRate == 0) return std::nullopt;
            probe.dataOffset = body;
            probe.declaredBytes = size;
            // A file cut short holds less than it declares: with 1000 bytes in all, a body at 44
            // and a size of 2000, 956 are present.
            probe.presentBytes = fileSize > body ? std::min(size, fileSize - body) : 0;
            // The length follows the declared size, not the present bytes: 176400 bytes at 88200
            // per second give 2000 ms.
            probe.lengthMs = static_cast<double>(size) * 1000.0 / probe.byteRate;
            return probe;
        }
        // A chunk of 5 bytes at position 12 has its body at 20 and the next header at 26.
        pos = body + size + (size & 1);
    }
    return std::nullopt;
}

int openForPlaying(const std::string& path, LinkPolicy links) {
    const int noFollow = links == LinkPolicy::Refuse ? O_NOFOLLOW : 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | noFollow);
    if (fd < 0) return -1;
    struct stat info {};
    // Checking the open descriptor rather than the path means the answer is about the very file
    // that will be read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Returns fewer bytes than asked at the end of the file and none after a read error. pread leaves
// the descriptor's own position where it was.
std::vector<std::uint8_t> readAt(int fd, std::uint64_t offset, std::size_t count) {
    std::vector<std::uint8_t> bytes(count);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t n = ::pread(fd, bytes.data() + got, count - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return {};
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
}

// The descriptor stays open and belongs to the caller.
std::optional<WavProbe> probeWavDescriptor(int fd) {
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_size <= 0) return std::nullopt;
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    // Headers of ordinary files are small; 1 MB leaves room for large metadata chunks.
    const std::vector<std::uint8_t> head =
        readAt(fd, 0, static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, 1 << 20)));
    return probeWavBytes(head.data(), head.size(), fileSize);
}

std::optional<WavProbe> probeWavFile(const std::string& path) {
    const int fd = openForPlaying(path, LinkPolicy::Follow);
    if (fd < 0) return std::nullopt;
    std::optional<WavProbe> probe = probeWavDescriptor(fd);
    ::close(fd);
    return probe;
}

}  // namespace melo
