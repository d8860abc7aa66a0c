// The margins of the unedited window: the render and the jump search read a little outside the
// visible window, so the window buffer's margins hold the neighbouring track samples.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/indexed_span.h"

namespace melo {

// Sets window[n] for every n of the window's range outside 0 .. lengthSamples to the track
// sample startSample + n (track samples at indices 1 .. sampleCount of `trackSamples`), or to 0
// where that lies outside 1 .. sampleCount. Indices 0 .. lengthSamples are left as they are.
void fillSourceMargins(IndexedSpan<std::int16_t> window, const std::vector<std::int16_t>& trackSamples,
                       long sampleCount, long startSample, long lengthSamples);

}  // namespace melo
