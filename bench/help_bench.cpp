// The context help's cost: the look-up of the element under the pointer on every idle pass,
// writing and drawing the status lines when the topic changes, and drawing the largest page.
#include <benchmark/benchmark.h>

#include "display/hot_spots.h"
#include "display/palette.h"
#include "display/status_help.h"
#include "help/help_pages.h"
#include "platform/headless/headless_platform.h"
#include "state/app_state.h"
#include "state/help_topics.h"

namespace melo {
namespace {

void BM_HotSpotAt(benchmark::State& state) {
    HeadlessPlatform platform;
    AppState app(platform);
    int x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(hotSpotAt(app, 843 + x % 96, 100 + (x * 7) % 600));
        ++x;
    }
}
BENCHMARK(BM_HotSpotAt);

void BM_ShowStatusHelp(benchmark::State& state) {
    HeadlessPlatform platform;
    AppState app(platform);
    loadVgaPalette(app.canvas);
    app.helpTopic = topic::Korrektur;
    for (auto _ : state) showStatusHelp(app);
}
BENCHMARK(BM_ShowStatusHelp)->Unit(benchmark::kMicrosecond);

void BM_DrawNoteViewPage(benchmark::State& state) {
    HeadlessPlatform platform;
    AppState app(platform);
    loadVgaPalette(app.canvas);
    for (auto _ : state) drawHelpPage(app, *helpPageFor(topic::NoteView));
}
BENCHMARK(BM_DrawNoteViewPage)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace melo
