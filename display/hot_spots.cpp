/*
 * Finds the help topic for a point by testing the window marker first and then every rectangle of
 * one table, keeping the last match. The drawing code's area constants feed most of the table, so
 * those spots follow the drawn elements.
 */
#include "display/hot_spots.h"

#include <climits>

#include "display/filter_panel.h"
#include "display/screen_areas.h"
#include "state/app_state.h"
#include "state/help_topics.h"

namespace melo {

namespace {

struct HotSpot {
    int topic;
    ScreenRect area;
};

// The filter panel box as drawn: its left edge, and the top edge of its name box.
constexpr int kFilterLeft = kFilterPanelLeft;
constexpr int kFilterTop = 487;

// Order matters where areas overlap: the later entry wins. Each rectangle is given as left, right,
// top, bottom; INT_MAX as the bottom leaves the voice-range area open downwards. The offset spot
// starts at y 487 + 47 = 534, just below the filter spot's last row, 532.
constexpr HotSpot kHotSpots[] = {
    {topic::Information, kInfoArea},
    {topic::NoteView, {27, 799, 41, 639}},
    {topic::Undo, kUndoArea},
    {topic::Speichern, kSpeichernArea},
    {topic::Save, kSaveArea},
    {topic::Shift, kShiftArea},
    {topic::Vibrato, kVibratoArea},
    {topic::Tune, kTuneArea},
    {topic::Detune, kDetuneArea},
    {topic::Korrektur, kKorrekturArea},
    {topic::Tol, kTolArea},
    {topic::Bas, kBasArea},
    {topic::Lei, kLeiArea},
    {topic::Fla, kFlaArea},
    {topic::Kalib, kKalibArea},
    {topic::PlayWork, kPlayWorkArea},
    {topic::PlayDraft, kPlayDraftArea},
    {topic::WorkVolume, kWorkVolumeArea},
    {topic::AccompVolume, kAccompVolumeArea},
    {topic::Navigation, kPageForwardArea},
    {topic::Navigation, kPageBackArea},
    {topic::Navigation, kStepForwardArea},
    {topic::Navigation, kStepBackArea},
    {topic::Exit, kExitArea},
    {topic::Zoom, {838, 943, 679, 698}},
    {topic::VoiceRange, {kVoiceRangeLeft, kVoiceRangeRight, kVoiceRangeTop, INT_MAX}},
    {topic::Filter, {kFilterLeft + 1, kFilterLeft + 96, kFilterTop + 1, kFilterTop + 45}},
    {topic::Offset, {kFilterLeft + 1, kFilterLeft + 96, kFilterTop + 47, kFilterTop + 55}},
};

}  // namespace

int hotSpotAt(const AppState& app, int x, int y) {
    int found = topic::None;
    const ViewState& v = app.view;
    // The marker's side edges are excluded but its top and bottom rows count. Any table entry
    // containing the same point replaces this result.
    if (x > v.markerLeft && x < v.markerRight && y >= kMarkerTop && y <= kMarkerBottom) found = topic::Marker;
    for (const HotSpot& spot : kHotSpots)
        if (spot.area.contains(x, y)) found = spot.topic;
    return found;
}

}  // namespace melo
