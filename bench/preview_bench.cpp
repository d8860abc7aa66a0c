// Writing the audition file for the longest window (F10: 21 s) at 96 kHz with a stereo
// accompaniment: the mix through the limiter, the fades and the file, as one audition does
// it (the headless platform's 20 ms wait costs no real time). The mix alone for comparison.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <unistd.h>

#include "state/app_state.h"
#include "audio/preview_file.h"
#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

constexpr int kRate = 96000;
// 21 s at 96 kHz, which is 2016000 samples.
constexpr int kWindow = 21 * kRate;

// The state both benchmarks start from: a full window of noise as the voice and a stereo
// accompaniment that outlasts it. platform is declared before app because app is constructed with
// a reference to it and must be destroyed first.
struct LongestWindow {
    HeadlessPlatform platform;
    AppState app{platform};
    std::string path;

    LongestWindow() {
        app.workTrack.sampleRate = kRate;
        app.view.startSample = 1;
        app.view.lengthSamples = kWindow;
        app.windows.sourceWindow.reset(-2000, kWindow + 2000);
        // The fixed seed gives the same noise on every run, so timings stay comparable.
        std::mt19937 random(3);
        for (long i = 1; i <= kWindow; ++i)
            app.windows.sourceWindow[i] = static_cast<std::int16_t>(static_cast<int>(random() % 40001) - 20000);
        app.accompaniment.path = "/MUSIK/BEGLEITUNG.WAV";
        app.accompaniment.channels = 2.0f;
        // Four bytes per frame, two channels of 16 bits, with 100 frames to spare beyond the
        // window.
        app.accompaniment.data.resize(static_cast<std::size_t>(kWindow + 100) * 4);
        for (auto& b : app.accompaniment.data) b = static_cast<std::uint8_t>(random());
        app.settings.soloVolume = 1.0f;
        app.settings.accompVolume = 0.505f;
        // The process id keeps two runs at the same time from writing to, or removing, each
        // other's file.
        path = (std::filesystem::temp_directory_path() /
                ("melodraxium-preview-bench-" + std::to_string(::getpid()) + ".wav")).string();
        app.preview.path = path;
    }
    ~LongestWindow() { std::filesystem::remove(path); }
};

void BM_WritePreviewFileLongestWindowStereo(benchmark::State& state) {
    LongestWindow w;
    for (auto _ : state) {
        // Set again in each round, so that every round starts from the same gain whatever the last
        // one left there.
        w.app.preview.limiterGain = 1.8f;
        writePreviewFile(w.app, w.app.preview.source);
    }
    state.SetItemsProcessed(state.iterations() * (kWindow - 10));
    state.counters["frames"] = kWindow - 10;
}
BENCHMARK(BM_WritePreviewFileLongestWindowStereo)->Unit(benchmark::kMillisecond);

void BM_MixPreviewLongestWindowStereo(benchmark::State& state) {
    LongestWindow w;
    // The voice starts at index 1, the first sample filled above, and ends ten samples before the
    // window does.
    const std::span<const std::int16_t> voice(w.app.windows.sourceWindow.at(1), kWindow - 10);
    const PreviewAccompaniment acc{PreviewAccompaniment::Layout::Stereo, w.app.accompaniment.data};
    for (auto _ : state) {
        float gain = 1.8f;
        auto values = mixPreviewSamples(voice, 1, 1.0f, 0.505f, acc, gain);
        // The values are mixed anew in each round, so the fades never pile up on samples already
        // faded.
        fadePreviewSamples(values);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(state.iterations() * (kWindow - 10));
}
BENCHMARK(BM_MixPreviewLongestWindowStereo)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace melo
