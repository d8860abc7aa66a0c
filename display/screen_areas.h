// The screen rectangles that answer the pointer: the click zones of the controls, shared by
// the click dispatcher and the context help, so each one is written down once. The zones lie
// slightly inside the drawn buttons. Ranges are inclusive pixel coordinates.
#pragma once

#include <climits>

namespace melo {

struct ScreenRect {
    int x1, x2, y1, y2;
    constexpr bool contains(int x, int y) const { return x >= x1 && x <= x2 && y >= y1 && y <= y2; }
};

inline constexpr ScreenRect kInfoArea{846, 897, 6, 34};
inline constexpr ScreenRect kExitArea{902, 933, 6, 34};
inline constexpr ScreenRect kUndoArea{847, 933, 59, 76};
inline constexpr ScreenRect kSpeichernArea{847, 933, 83, 100};
inline constexpr ScreenRect kSaveArea{847, 933, 114, 132};
inline constexpr ScreenRect kShiftArea{847, 933, 163, 180};
inline constexpr ScreenRect kVibratoArea{847, 933, 187, 205};
inline constexpr ScreenRect kTuneArea{847, 933, 211, 229};
inline constexpr ScreenRect kDetuneArea{847, 933, 235, 253};
inline constexpr ScreenRect kKorrekturArea{847, 933, 275, 293};
inline constexpr ScreenRect kTolArea{848, 885, 298, 316};
inline constexpr ScreenRect kBasArea{897, 934, 298, 316};
inline constexpr ScreenRect kLeiArea{848, 885, 322, 342};
inline constexpr ScreenRect kFlaArea{897, 934, 322, 342};
inline constexpr ScreenRect kPlayWorkArea{853, 883, 379, 409};
inline constexpr ScreenRect kPlayDraftArea{900, 931, 379, 409};
inline constexpr ScreenRect kWorkVolumeArea{853, 884, 428, 471};
inline constexpr ScreenRect kAccompVolumeArea{900, 931, 428, 471};
inline constexpr ScreenRect kPageForwardArea{900, 932, 562, 591};
inline constexpr ScreenRect kPageBackArea{851, 880, 562, 591};
inline constexpr ScreenRect kStepForwardArea{903, 932, 603, 632};
inline constexpr ScreenRect kStepBackArea{851, 880, 603, 632};
inline constexpr ScreenRect kKalibArea{847, 933, 650, 668};
// The FILTER panel: a click steps to the next detection filter.
inline constexpr ScreenRect kFilterArea{843, 938, 508, 532};

// The points Space and Ctrl+Space click: inside the left and the right PLAY button.
struct ClickPoint {
    int x, y;
};
inline constexpr ClickPoint kPlayWorkKeyPoint{860, 390};
inline constexpr ClickPoint kPlayDraftKeyPoint{910, 390};

// The window marker answers between its edges (exclusive) on these rows.
inline constexpr int kMarkerTop = 678;
inline constexpr int kMarkerBottom = 702;
// The note-line position switch: these columns, from kVoiceRangeTop down.
inline constexpr int kVoiceRangeLeft = 804;
inline constexpr int kVoiceRangeRight = 823;
inline constexpr int kVoiceRangeTop = 650;
// Its three zones: the staff moved up a fifth (-1), in the middle (0), down a fifth (+1).
inline constexpr ScreenRect kVoiceRangeHighArea{kVoiceRangeLeft, kVoiceRangeRight, kVoiceRangeTop, 667};
inline constexpr ScreenRect kVoiceRangeMiddleArea{kVoiceRangeLeft, kVoiceRangeRight, 668, 684};
inline constexpr ScreenRect kVoiceRangeLowArea{kVoiceRangeLeft, kVoiceRangeRight, 685, INT_MAX};

}  // namespace melo
