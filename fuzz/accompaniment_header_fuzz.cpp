// Fuzz target: the accompaniment header reader, on any bytes a file may begin with, and its
// chunk walk through a whole file (the input) read behind a short head, as the loader reads
// it. Whatever it finds must lie inside the bytes it was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/accompaniment_header.h"

namespace {

// Every position found lies inside the `size` bytes; an accepted header has all three.
void check(const melo::AccompanimentHeader& header, std::size_t size) {
    const auto inside = [&](std::int64_t pos) { return pos >= 0 && static_cast<std::uint64_t>(pos) <= size; };
    if (!inside(header.riffPos) || !inside(header.fmtPos) || !inside(header.dataPos)) std::abort();
    if (header.outcome == melo::AccompanimentHeader::Outcome::Ok &&
        (header.riffPos == 0 || header.fmtPos == 0 || header.dataPos == 0 || header.dataStart <= 0))
        std::abort();
}

// A head shorter than the fuzzer's inputs, so the walk goes on through the reader.
constexpr std::size_t kWalkHeadBytes = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + std::min(size, melo::kAccompanimentHeaderBytes));
    check(melo::parseAccompanimentHeader(bytes), bytes.size());

    const std::vector<std::uint8_t> head(data, data + std::min(size, kWalkHeadBytes));
    const melo::FileBytesAt file = [&](std::int64_t pos, std::size_t count) {
        if (pos < 1 || static_cast<std::uint64_t>(pos - 1) >= size) return std::vector<std::uint8_t>{};
        const std::size_t from = static_cast<std::size_t>(pos - 1);
        return std::vector<std::uint8_t>(data + from, data + from + std::min(count, size - from));
    };
    check(melo::parseAccompanimentHeader(head, file), size);
    return 0;
}
