// Sizes that follow from the work file's sample rate, with the detection kernel and the note
// grid they are designed for.
#pragma once

namespace melo {

struct AppState;

// The zoom lengths, the detection kernel (filter UMIT), the window buffers, the blend length
// and the note grid, all from workTrack.sampleRate (which has passed its check).
void setDerivedSizes(AppState& app);

}  // namespace melo
