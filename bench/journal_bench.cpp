// The session journal: the record of a kept edit over the whole longest window (21 s at 96 kHz,
// two million samples, about 4 MB) appended to the journal and flushed to disc, and a whole
// SPEICHERN of that window with the journal on, against the same SPEICHERN without it
// (keep_edits_bench). The journal lies in a folder of the system temp folder, on its disc.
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
#include "audio/undo_store.h"
#include "display/palette.h"
#include "display/redraw_screen.h"
#include "platform/headless/headless_platform.h"
#include "state/app_state.h"
#include "state/session_journal.h"

namespace melo {
namespace {

namespace fs = std::filesystem;

// A 30 s track at 96 kHz, loaded from a file so that the journal has a work file to name.
struct JournalledTrack {
    HeadlessPlatform platform;
    AppState app{platform};
    BenchFolder folder{"melodraxium-journal-bench"};
    JournalledTrack() {
        constexpr int rate = 96000;
        constexpr long count = 30L * rate;
        const std::string work = (folder.path / "take.wav").string();
        std::ofstream(work, std::ios::binary) << std::string(44 + 2 * count, '\0');
        platform.setEnvironment("XDG_STATE_HOME", (folder.path / "state").string());
        app.workTrack.realPath = work;
        fillToneTrack(app, rate, count);
        showLongestWindow(app, folder.path.string());
        beginSessionJournal(app);
    }
    // A journal that grows past 256 MB is started afresh, outside the timing, as after a SAVE
    // over the work file.
    void keepJournalSmall(benchmark::State& state) {
        if (app.journal.length < 256u * 1024 * 1024) return;
        state.PauseTiming();
        journalAfterSave(app, app.workTrack.realPath);
        state.ResumeTiming();
    }
};

void BM_JournalRecordWholeF10Window(benchmark::State& state) {
    JournalledTrack t;
    const std::int32_t n = t.app.view.zoomF10;
    bool ok = true;
    for (auto _ : state) {
        ok = journalKeptEdit(t.app, 1, n) == JournalWrite::Written && ok;
        t.keepJournalSmall(state);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * n);
    ok = ok && t.app.journal.header && t.app.journal.length > 0;
    state.SetLabel(ok ? std::to_string(n) + " samples, flushed" : "FAILED");
}
BENCHMARK(BM_JournalRecordWholeF10Window)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same record without the write: what the checksum and the copy cost.
void BM_JournalEncodeWholeF10Window(benchmark::State& state) {
    JournalledTrack t;
    JournalEdit e{1, 0, 1, t.app.view.zoomF10, 1, {}};
    e.samples.assign(t.app.workTrack.samples.begin() + 1, t.app.workTrack.samples.begin() + 1 + t.app.view.zoomF10);
    for (auto _ : state) benchmark::DoNotOptimize(encodeEditRecord(e));
}
BENCHMARK(BM_JournalEncodeWholeF10Window)->Unit(benchmark::kMillisecond)->UseRealTime();

// SPEICHERN of the whole window as the user waits for it: undo slot, copy, filtering, redraw
// and the journal record.
void BM_CommitWholeF10WindowWithJournal(benchmark::State& state) {
    JournalledTrack t;
    AppState& app = t.app;
    for (auto _ : state) {
        state.PauseTiming();
        for (std::int32_t i = 0; i <= app.view.lengthSamples; ++i)
            app.windows.draftWindow[i] = static_cast<std::int16_t>(app.windows.sourceWindow[i] / 2);
        app.editDraft.exists = 1;
        app.editDraft.startIndex = 0;
        app.editDraft.endIndex = app.view.lengthSamples - 1;
        state.ResumeTiming();
        commitDraft(app);
        state.PauseTiming();
        undoLast(app);
        state.ResumeTiming();
        t.keepJournalSmall(state);
    }
    const bool journalled = app.journal.header && app.journal.length > 0 && !app.journal.off;
    state.SetLabel(app.undo.count == 0 && journalled ? "committed, journalled and undone" : "FAILED");
}
BENCHMARK(BM_CommitWholeF10WindowWithJournal)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace melo
