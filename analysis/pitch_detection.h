// Pitch detection of the visible window. Every redraw measures the fundamental again from the
// rising zero crossings of the filtered track, draws each measurement at once as a dot on the
// staff, draws the work track's waveform as a grey cloud, and refreshes the window buffers the
// editing engine renders from. Nothing of the measurement is kept except the pixels and the
// decaying envelope of the filtered signal, which carries over to the next pass. The measuring
// itself is the crossing scan; the placing of a dot follows the pitch rules.
#pragma once

#include "analysis/pitch_rules.h"
#include "state/app_state.h"

namespace melo {

// One measuring pass over view.startSample .. + view.lengthSamples: refreshes
// windows.filteredWindow and windows.sourceWindow, draws the waveform (only on white pixels)
// and the pitch dots, then the dotted semitone lines and the time axis. Draw the staff first.
void analyseVisibleWindow(AppState& app);

}  // namespace melo
