// The number of undo slots, which follows from the memory available at start.
#pragma once

namespace melo {

struct AppState;

// The undo depth: 21 steps, or 10 with less than 54 MB of available memory.
void setUndoDepth(AppState& app);

}  // namespace melo
