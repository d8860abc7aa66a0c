// Cost of enlarging what is shown into a window at scale 2 to 4: the whole frame (after F11 or a
// palette change) and a changed rectangle the size of a button's count.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/canvas.h"
#include "platform/window_scale.h"

namespace melo {
namespace {

void enlarge(benchmark::State& state, const PixelRect& rect) {
    const int scale = static_cast<int>(state.range(0));
    std::vector<std::uint32_t> frame(Canvas::kWidth * Canvas::kHeight, 0x00808080u);
    const int pitch = Canvas::kWidth * scale * 4;
    std::vector<std::uint8_t> window(static_cast<std::size_t>(pitch) * Canvas::kHeight * scale);
    for (auto _ : state) {
        scaleRect(frame.data(), Canvas::kWidth, rect, scale, window.data(), pitch);
        benchmark::DoNotOptimize(window.data());
    }
}

void BM_EnlargeWholeFrame(benchmark::State& state) {
    enlarge(state, PixelRect{0, 0, Canvas::kWidth - 1, Canvas::kHeight - 1});
}
BENCHMARK(BM_EnlargeWholeFrame)->DenseRange(2, 4)->Unit(benchmark::kMicrosecond);

void BM_EnlargeButtonFace(benchmark::State& state) { enlarge(state, PixelRect{848, 650, 933, 668}); }
BENCHMARK(BM_EnlargeButtonFace)->DenseRange(2, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace melo
