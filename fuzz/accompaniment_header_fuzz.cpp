// Fuzz target: the accompaniment header reader, on any bytes a file may begin with. Whatever
// it finds must lie inside the bytes it was given.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/accompaniment_header.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + std::min(size, melo::kAccompanimentHeaderBytes));
    const melo::AccompanimentHeader header = melo::parseAccompanimentHeader(bytes);
    const auto inside = [&](std::int64_t pos) {
        return pos >= 0 && static_cast<std::uint64_t>(pos) <= bytes.size();
    };
    if (!inside(header.riffPos) || !inside(header.fmtPos) || !inside(header.dataPos)) std::abort();
    if (header.outcome == melo::AccompanimentHeader::Outcome::Ok &&
        (header.riffPos == 0 || header.fmtPos == 0 || header.dataPos == 0 || header.dataStart <= 0))
        std::abort();
    return 0;
}
