// The main loop's own work per idle pass (its 15 ms sleep is virtual here and costs nothing).
#include <benchmark/benchmark.h>

#include "state/app_state.h"
#include "app/main_loop.h"
#include "display/palette.h"
#include "display/redraw_screen.h"
#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

void BM_IdlePass(benchmark::State& state) {
    HeadlessPlatform platform;
    AppState app(platform);
    loadVgaPalette(app.canvas);
    loadColourRamps(app.canvas);
    redrawScreen(app);
    app.view.nextIdleRedraw = 1e300;  // no idle redraw inside the measurement
    platform.schedule(TimelineEvent::pointerMove(0, 400, 300));
    for (auto _ : state) benchmark::DoNotOptimize(runIdlePass(app));
}
BENCHMARK(BM_IdlePass)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace melo
