// Sizes that follow from the available memory at start and from the work file's sample rate.
#pragma once

namespace melo {

struct AppState;

// The undo depth: 21 steps, or 10 with less than 54 MB of available memory.
void setUndoDepth(AppState& app);

// The zoom lengths, the detection kernel (filter UMIT), the window buffers, the blend length
// and the note grid, all from workTrack.sampleRate (which has passed its check).
void setDerivedSizes(AppState& app);

}  // namespace melo
