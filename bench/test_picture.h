// A picture that uses every drawing primitive once and the whole palette: the workload of the
// frame benchmark.
#pragma once

namespace melo {

struct AppState;

void drawTestPicture(AppState& app);

}  // namespace melo
