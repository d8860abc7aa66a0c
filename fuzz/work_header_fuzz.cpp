// Fuzz target: the check of the work file's header, on any bytes a file may begin with.
// An accepted header must describe a data chunk that starts inside the bytes read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "audio/wav_format.h"
#include "platform/headless/headless_platform.h"
#include "state/app_state.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static melo::HeadlessPlatform platform;
    const std::vector<std::uint8_t> bytes(data, data + std::min(size, melo::kWorkHeaderBytes));
    melo::AppState app(platform);
    // The memory figure takes its turn too: the full 32-bit figure and a small machine.
    for (const std::uint32_t memory : {std::uint32_t{4294967295u}, std::uint32_t{64u << 20}}) {
        const melo::HeaderRejection rejection = melo::checkWorkHeader(app, bytes, memory);
        if (rejection != melo::HeaderRejection::None) continue;
        const melo::WorkTrack& track = app.workTrack;
        if (track.dataStart < 9 || static_cast<std::size_t>(track.dataStart) > bytes.size() + 1) std::abort();
        if (track.channels != 1.0f || track.bitsPerSample != 16) std::abort();
        if (track.sampleRate < 43000 || track.sampleRate > 98100) std::abort();
    }
    return 0;
}
