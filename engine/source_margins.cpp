// Margins of the unedited window from the neighbouring track samples.
#include "engine/source_margins.h"

#include <algorithm>

namespace melo {

void fillSourceMargins(IndexedSpan<std::int16_t> window, const std::vector<std::int16_t>& trackSamples,
                       long sampleCount, long startSample, long lengthSamples) {
    const long available = std::min<long>(sampleCount, static_cast<long>(trackSamples.size()) - 1);
    for (long n = window.first(); n <= window.last(); ++n) {
        if (n >= 0 && n <= lengthSamples) {
            n = lengthSamples;  // the visible part is the caller's
            continue;
        }
        const long t = startSample + n;
        window[n] = (t >= 1 && t <= available) ? trackSamples[static_cast<std::size_t>(t)] : 0;
    }
}

}  // namespace melo
