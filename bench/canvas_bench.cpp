// Cost of showing and of drawing one full frame of the 950 x 704 canvas, and of finding and
// converting only what changed since the frame shown last.
#include <benchmark/benchmark.h>

#include <vector>

#include "state/app_state.h"
#include "bench/test_picture.h"
#include "display/palette.h"
#include "platform/canvas.h"
#include "platform/frame_change.h"
#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

void BM_PresentFramePaletteToXrgb(benchmark::State& state) {
    Canvas canvas;
    loadVgaPalette(canvas);
    loadColourRamps(canvas);
    // Stripes three columns wide bring all 256 palette indices into the frame, so the conversion
    // looks up every entry. Index 255 ends at column 767; the columns to its right keep what a new
    // canvas holds.
    for (int i = 0; i < 256; ++i) canvas.fillBox(i * 3, 0, i * 3 + 2, 703, i);
    // Allocated before the loop, so the timing covers the conversion alone.
    std::vector<std::uint32_t> frame(Canvas::kWidth * Canvas::kHeight);
    for (auto _ : state) {
        canvas.toXrgb(frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_PresentFramePaletteToXrgb)->Unit(benchmark::kMicrosecond);

// Nothing is drawn here: the timed frame is the one a new canvas starts with, written as three
// bytes per pixel.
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

// The look an idle screen costs on every present: two equal frames compared.
void BM_ChangedRectOfAnUnchangedFrame(benchmark::State& state) {
    HeadlessPlatform platform;
    AppState app(platform);
    loadVgaPalette(app.canvas);
    drawTestPicture(app);
    // Nothing draws after this copy, so no pass meets a difference at which the comparison could
    // end early.
    const std::vector<std::uint8_t> shown(app.canvas.pixels(),
                                          app.canvas.pixels() + Canvas::kWidth * Canvas::kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(changedRect(shown.data(), app.canvas.pixels(), Canvas::kWidth, Canvas::kHeight));
}
BENCHMARK(BM_ChangedRectOfAnUnchangedFrame)->Unit(benchmark::kMicrosecond);

// The start screen's count: a few text cells changed, found and converted.
void BM_ChangedRectAndConvertOfACount(benchmark::State& state) {
    HeadlessPlatform platform;
    AppState app(platform);
    loadVgaPalette(app.canvas);
    drawTestPicture(app);
    // The copy must be taken before the text is printed: it plays the frame shown last, and only
    // the printed cells may differ from it.
    const std::vector<std::uint8_t> shown(app.canvas.pixels(),
                                          app.canvas.pixels() + Canvas::kWidth * Canvas::kHeight);
    app.canvas.setTextColours(0, 7);
    app.canvas.locate(30, 6);
    app.canvas.printAt("3 sec. ");
    std::vector<std::uint32_t> frame(Canvas::kWidth * Canvas::kHeight);
    for (auto _ : state) {
        // shown is not brought up to date in the loop, so each pass finds the same rectangle
        // again.
        const auto rect = changedRect(shown.data(), app.canvas.pixels(), Canvas::kWidth, Canvas::kHeight);
        // Dereferencing rect relies on the printed text having altered at least one pixel of the
        // test picture.
        app.canvas.toXrgb(frame.data(), *rect);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_ChangedRectAndConvertOfACount)->Unit(benchmark::kMicrosecond);

// Palette and ramps are loaded once outside the loop, so only the drawing is timed.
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

// From the second pass on, the canvas being cleared is already clear.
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
