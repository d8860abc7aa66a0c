// Cost of showing and of drawing one full frame of the 950 x 704 canvas.
#include <benchmark/benchmark.h>

#include <vector>

#include "state/app_state.h"
#include "bench/test_picture.h"
#include "display/palette.h"
#include "platform/canvas.h"
#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

void BM_PresentFramePaletteToXrgb(benchmark::State& state) {
    Canvas canvas;
    loadVgaPalette(canvas);
    loadColourRamps(canvas);
    for (int i = 0; i < 256; ++i) canvas.fillBox(i * 3, 0, i * 3 + 2, 703, i);
    std::vector<std::uint32_t> frame(Canvas::kWidth * Canvas::kHeight);
    for (auto _ : state) {
        canvas.toXrgb(frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_PresentFramePaletteToXrgb)->Unit(benchmark::kMicrosecond);

void BM_PresentFramePaletteToRgb(benchmark::State& state) {
    Canvas canvas;
    loadVgaPalette(canvas);
    std::vector<std::uint8_t> frame(Canvas::kWidth * Canvas::kHeight * 3);
    for (auto _ : state) {
        canvas.toRgb(frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_PresentFramePaletteToRgb)->Unit(benchmark::kMicrosecond);

void BM_ClearAndRedrawTestPicture(benchmark::State& state) {
    HeadlessPlatform platform;
    AppState app(platform);
    loadVgaPalette(app.canvas);
    loadColourRamps(app.canvas);
    for (auto _ : state) {
        drawTestPicture(app);
        benchmark::DoNotOptimize(app.canvas.pixels());
    }
}
BENCHMARK(BM_ClearAndRedrawTestPicture)->Unit(benchmark::kMicrosecond);

void BM_ClearScreen(benchmark::State& state) {
    Canvas canvas;
    for (auto _ : state) {
        canvas.clearScreen();
        benchmark::DoNotOptimize(canvas.pixels());
    }
}
BENCHMARK(BM_ClearScreen)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace melo
