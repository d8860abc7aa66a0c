/*
 * Serves ranges of samples from one descriptor, which open replaces and the destructor closes.
 * read zeroes the whole destination first and then overwrites the part the file can supply, so
 * every early exit leaves silence. It changes no member, and pread takes its own offset, so
 * parallel reads share no file position; open must not run beside them.
 */
#include "audio/work_file_blocks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>

namespace melo {

WorkFileBlocks::~WorkFileBlocks() {
    if (fd_ >= 0) ::close(fd_);
}

bool WorkFileBlocks::open(const std::string& path, std::int32_t dataStart, long sampleCount) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // Without a data start the track is silent, as the loader leaves it.
    count_ = dataStart >= 1 ? std::max(sampleCount, 0L) : 0;
    dataOffset_ = static_cast<std::int64_t>(dataStart) - 1;
    return fd_ >= 0;
}

void WorkFileBlocks::read(long first, long length, std::int16_t* dest) const {
    if (length <= 0) return;
    std::fill(dest, dest + length, std::int16_t{0});
    // With count_ 100, first -3 and length 10, from is 0 and to is 7: dest[3..9] come from the
    // file, dest[0..2] stay 0.
    const long from = std::max(first, 0L), to = std::min(first + length, count_);
    if (fd_ < 0 || from >= to) return;
    auto* bytes = reinterpret_cast<char*>(dest + (from - first));
    const std::size_t wanted = static_cast<std::size_t>(to - from) * 2;
    std::size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(fd_, bytes + got, wanted - got,
                                  static_cast<off_t>(dataOffset_ + 2 * static_cast<std::int64_t>(from)) +
                                      static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the end of the file, or a read error: the rest stays 0
        got += static_cast<std::size_t>(n);
    }
    // After 7 bytes, byte 6 is one half of the fourth sample; clearing it makes that sample 0.
    if (got % 2 != 0) bytes[got - 1] = 0;  // half a sample
    if constexpr (std::endian::native == std::endian::big) {
        for (long k = from; k < to; ++k) {
            const auto v = static_cast<std::uint16_t>(dest[k - first]);
            dest[k - first] = static_cast<std::int16_t>((v >> 8) | (v << 8));
        }
    }
}

}  // namespace melo
