// Keeping and saving edits: a commit and an undo of the whole longest window (21 s at 96 kHz,
// two million samples: slot file, copy, filtering of the window, redraw), and saving a
// 20-minute 96 kHz track (230 MB) against copying the same number of bytes with cp.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/derived_sizes.h"
#include "bench/bench_folder.h"
#include "bench/tone_track.h"
#include "analysis/filtering_pass.h"
#include "audio/save_result.h"
#include "audio/undo_store.h"
#include "display/palette.h"
#include "display/redraw_screen.h"
#include "platform/headless/headless_platform.h"
#include "state/app_state.h"

namespace melo {
namespace {

namespace fs = std::filesystem;

struct LongWindowEdit {
    HeadlessPlatform platform;
    AppState app{platform};
    BenchFolder folder;
    LongWindowEdit() {
        fillToneTrack(app, 96000, 30L * 96000);
        showLongestWindow(app, folder.path.string());
    }
    void draftWholeWindow() {
        const std::int32_t last = app.view.lengthSamples - 1;
        for (std::int32_t i = 0; i <= app.view.lengthSamples; ++i)
            app.windows.draftWindow[i] = static_cast<std::int16_t>(app.windows.sourceWindow[i] / 2);
        app.editDraft.exists = 1;
        app.editDraft.startIndex = 0;
        app.editDraft.endIndex = last;
    }
};

void BM_CommitWholeF10Window(benchmark::State& state) {
    LongWindowEdit w;
    for (auto _ : state) {
        state.PauseTiming();
        w.draftWholeWindow();
        state.ResumeTiming();
        commitDraft(w.app);
        state.PauseTiming();
        undoLast(w.app);
        state.ResumeTiming();
    }
    state.SetLabel(w.app.undo.count == 0 ? "committed and undone" : "FAILED");
}
BENCHMARK(BM_CommitWholeF10Window)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UndoWholeF10Window(benchmark::State& state) {
    LongWindowEdit w;
    for (auto _ : state) {
        state.PauseTiming();
        w.draftWholeWindow();
        commitDraft(w.app);
        state.ResumeTiming();
        undoLast(w.app);
    }
    state.SetLabel(w.app.undo.count == 0 ? "committed and undone" : "FAILED");
}
BENCHMARK(BM_UndoWholeF10Window)->Unit(benchmark::kMillisecond)->UseRealTime();

// The redraw that both of them end with, for comparison.
void BM_RedrawAfterEdit(benchmark::State& state) {
    LongWindowEdit w;
    for (auto _ : state) redrawScreen(w.app);
}
BENCHMARK(BM_RedrawAfterEdit)->Unit(benchmark::kMillisecond)->UseRealTime();

// 20 minutes at 96 kHz.
constexpr long kLongTrack = 20L * 60 * 96000;

struct LongTrack {
    HeadlessPlatform platform;
    AppState app{platform};
    BenchFolder folder;
    LongTrack() { fillToneTrack(app, 96000, kLongTrack); }
};

void BM_SaveTwentyMinutes(benchmark::State& state) {
    LongTrack t;
    const std::string target = (t.folder.path / "result.wav").string();
    bool ok = true;
    // The first write of this size takes its memory from the system; cp below gets it back
    // from here. One untimed save first gives both the same start.
    int warmUpError = 0;
    writeSavedFile(t.app.workTrack, target, warmUpError);
    for (auto _ : state) {
        // Saved under a new name each time, as cp below copies to one.
        state.PauseTiming();
        fs::remove(target);
        state.ResumeTiming();
        int error = 0;
        ok = writeSavedFile(t.app.workTrack, target, error) && ok;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (44 + 2 * kLongTrack));
    state.SetLabel(ok ? "written" : "FAILED");
}
BENCHMARK(BM_SaveTwentyMinutes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

void BM_CopySameBytesWithCp(benchmark::State& state) {
    BenchFolder folder;
    const std::string source = (folder.path / "source.wav").string(), copy = (folder.path / "copy.wav").string();
    {
        std::vector<char> bytes(static_cast<std::size_t>(44 + 2 * kLongTrack), 'x');
        std::ofstream(source, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    const std::string command = "cp '" + source + "' '" + copy + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");  // as the save's first
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove(copy);
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (44 + 2 * kLongTrack));
}
BENCHMARK(BM_CopySameBytesWithCp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(8);

}  // namespace
}  // namespace melo
