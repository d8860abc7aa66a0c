// The detection-filter panel under the volume knobs: the filter's name, a minus/plus box to
// step it and the note-offset indicator.
#pragma once

namespace melo {

struct AppState;

// Where the panel lies, for the click handling: a click into the step box between
// kFilterStepTop and kFilterStepBottom left of kFilterPanelMiddle steps the filter down,
// right of it up.
inline constexpr int kFilterPanelLeft = 842;
inline constexpr int kFilterPanelRight = 939;
inline constexpr int kFilterPanelMiddle = 890;  // (left + right) / 2, halves to even
inline constexpr int kFilterStepTop = 507;
inline constexpr int kFilterStepBottom = 533;

void drawFilterPanel(AppState& app);

}  // namespace melo
