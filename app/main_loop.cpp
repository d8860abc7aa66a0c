/*
 * Turns keyboard, pointer and wheel input into view changes, edits and playback on one shared
 * AppState. runCycle clears away input left over from the last action, then repeats runIdlePass
 * until a pass returns true. Each pass tests the wheel, the buttons and the keys in a fixed order,
 * so the order of the tests decides which input wins. Mouse clicks and several keys meet in
 * dispatchClick, which picks the action from the point in app.input. Paging, scrolling, Home and
 * End drop the waiting draft before they move the window, because a draft belongs to the position
 * it was rendered for.
 */
#include "app/main_loop.h"
#include "app/window_scale_setting.h"

#include <cmath>
#include <string>

#include "analysis/detection_filter.h"
#include "analysis/filtering_pass.h"
#include "analysis/note_grid.h"
#include "state/app_state.h"
#include "display/cursor_shape.h"
#include "display/messages.h"
#include "state/program_exit.h"
#include "audio/accompaniment.h"
#include "audio/preview_file.h"
#include "audio/preview_playback.h"
#include "audio/save_result.h"
#include "display/buttons.h"
#include "display/controls_panel.h"
#include "display/filter_panel.h"
#include "display/position_bar.h"
#include "display/redraw_screen.h"
#include "display/screen_areas.h"
#include "display/status_help.h"
#include "engine/draft.h"
#include "engine/draft_commit.h"
#include "engine/edit_curve_capture.h"
#include "engine/detune.h"
#include "engine/sound_mode.h"
#include "help/context_help.h"
#include "help/help_pages.h"
#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/rounding.h"
#include "platform/wait.h"
#include "state/help_topics.h"
#include "state/settings_file.h"
#include "state/pointer_input.h"

namespace melo {

using namespace literals;

namespace {

// --- Common steps -------------------------------------------------------------------------

bool ctrlHeld(AppState& app) { return app.platform.keyHeld(scan::Ctrl); }
bool shiftHeld(AppState& app) {
    return app.platform.keyHeld(scan::LShift) || app.platform.keyHeld(scan::RShift);
}

void dropDraft(AppState& app) { discardDraft(app); }

// The flag is up only during this one call; left set, it would turn the next full redraw into a
// partial one.
void partialRedraw(AppState& app) {
    app.view.partialRedraw = true;
    redrawScreen(app);
    app.view.partialRedraw = false;
}

void fullRedraw(AppState& app) { redrawScreen(app); }

// Samples count from 1, so the last start that still fills the window is sampleCount + 1 -
// lengthSamples. With 100000 samples and a window of 30000, a start of 80000 becomes 70001, and
// the window covers 70001 to 100000.
void clampToEnd(AppState& app, bool blink) {
    ViewState& v = app.view;
    if (v.startSample + v.lengthSamples > app.workTrack.sampleCount + 1) {
        if (blink) setCursorShape(app, CursorShape::NoEntryBlink);
        v.startSample = app.workTrack.sampleCount + 1 - v.lengthSamples;
    }
}

void clampToStart(AppState& app, bool blink) {
    if (app.view.startSample < 1) {
        if (blink) setCursorShape(app, CursorShape::NoEntryBlink);
        app.view.startSample = 1;
    }
}

// Asks the platform directly and leaves app.input untouched, so app.input.mouseButtons still holds
// the press after this returns.
void waitForRelease(AppState& app, int pollMs = 10) {
    while (app.platform.pointer().buttons != 0) app.platform.sleepMs(pollMs);
}

// Waits `ms` in steps of `stepMs`, never cut short.
void waitInSteps(AppState& app, int ms, int stepMs) {
    // The number of sleeps is rounded up to whole steps: 4000 ms in steps of 20 makes 200 sleeps.
    for (int waited = 0; waited < ms; waited += stepMs) app.platform.sleepMs(stepMs);
}

void rerender(AppState& app) { rerenderDraft(app); }

// --- Navigation ---------------------------------------------------------------------------

// Pages (0.87) or steps (0.42) the window forward (+) or back (-).
void moveWindow(AppState& app, double fraction) {
    // Must come before the move, since the draft fits only the old window position.
    dropDraft(app);
    drawButton(app, Button::Speichern);
    ViewState& v = app.view;
    // A page of 0.87 keeps 13 percent of the old window in sight. From start 1 with a length of
    // 100000 it goes to 87001, a step of 0.42 to 42001.
    v.startSample = static_cast<std::int32_t>(roundHalfEven(v.startSample + v.lengthSamples * fraction));
    // The direction tells which end of the track can be overrun, so only that one is checked.
    if (fraction > 0)
        clampToEnd(app, true);
    else
        clampToStart(app, true);
    partialRedraw(app);
}

// The window length a zoom key asks for: its own length, or for F8 to F10 the last of its
// candidates that is shorter than the track (the length stays when none is).
std::int32_t zoomTarget(const AppState& app, int key) {
    const ViewState& v = app.view;
    const std::int32_t candidates[] = {v.zoomF7, v.zoomF8, v.zoomF9, v.zoomF10};
    switch (key) {
        case scan::F5: return v.zoomF5;
        case scan::F6: return v.zoomF6;
        case scan::F7: return v.zoomF7;
        default: break;
    }
    const int count = key - scan::F6;  // F8: 2 candidates, F9: 3, F10: 4
    std::int32_t target = v.lengthSamples;
    // Later candidates overwrite earlier ones. With lengths of 100000, 200000, 400000 and 800000
    // and a track of 500000 samples, F10 tries all four and ends at 400000.
    for (int i = 0; i < count; ++i)
        if (candidates[i] < app.workTrack.sampleCount) target = candidates[i];
    return target;
}

void zoom(AppState& app, int key) {
    const std::int32_t target = zoomTarget(app, key);
    // With a draft waiting only a zoom that keeps the length is allowed.
    if (app.editDraft.exists && target != app.view.lengthSamples) {
        // Returning here leaves both the length and the draft as they were.
        showZoomRefusedNotice(app);
        return;
    }
    app.view.lengthSamples = target;
    // The left edge stays in place while zooming, so a longer window can run past the end of the
    // track and has to be pulled back. No blink, because the user did not ask to move.
    clampToEnd(app, false);
    partialRedraw(app);
}

// Shows the window once at the detail length and then returns to the former length. The first 4 s
// cannot be cut short; after that a key ends the wait, which otherwise lasts 14 s more.
void showDetailView(AppState& app) {
    ViewState& v = app.view;
    v.savedLength = v.lengthSamples;
    v.lengthSamples = v.zoomDetail;
    clampToEnd(app, false);
    v.detailMode = true;
    fullRedraw(app);
    // Needed only while the redraw runs; the redraw after the wait must be a normal one.
    v.detailMode = false;
    waitInSteps(app, 4000, 20);
    waitMs(app.platform, 14000);
    // The key that ended the wait must not act as well; the close button must.
    drainKeyboardActingOnClose(app);
    v.lengthSamples = v.savedLength;
    fullRedraw(app);
}

void scrollByWheel(AppState& app) {
    InputState& in = app.input;
    // With a draft waiting the wheel must turn by at least 5 before it scrolls, so a slight touch
    // does not throw the draft away. Without a draft a turn of 1 is enough.
    const int threshold = app.editDraft.exists ? 4 : 0;
    const int d = in.wheel - in.lastWheel;
    // lastWheel is not updated on this return, so small turns add up until they pass the
    // threshold.
    if (std::abs(d) <= threshold) return;
    if (in.mouseX < 27 || in.mouseX > 799 || in.mouseY < 41 || in.mouseY > 702) return;
    dropDraft(app);
    drawButton(app, Button::Speichern);
    ViewState& v = app.view;
    const double factor = ctrlHeld(app) ? 0.1 : 0.017;
    // With a window of 100000 samples and a wheel turn of 2 this moves 3400 samples, or 20000 with
    // Ctrl held.
    v.startSample += static_cast<std::int32_t>(roundHalfEven(v.lengthSamples * d * factor));
    // Marks the turn as used. runIdlePass compares lastWheel before and after the call to learn
    // whether the window was scrolled.
    in.lastWheel = in.wheel;
    if (v.startSample + v.lengthSamples > app.workTrack.sampleCount + 1) {
        setCursorShape(app, CursorShape::NoEntryBlink);
        v.startSample = app.workTrack.sampleCount - v.lengthSamples;
    }
    if (v.startSample < 1) {
        setCursorShape(app, CursorShape::NoEntryBlink);
        v.startSample = 1;
    }
    partialRedraw(app);
}

// --- Settings -----------------------------------------------------------------------------

void stepNoteOffset(AppState& app) {
    float& offset = app.settings.noteOffset;
    offset += 0.33f;
    if (offset > 0.67f) offset = -0.67f;
    // The step up from -0.34 lands near -0.01; snapping it to exactly 0 stops the error from
    // building up with each round.
    if (offset > -0.12f && offset < 0.12f) offset = 0.0f;
    partialRedraw(app);
    // F2 is read as a held key, so this pause sets how fast the value steps while the key stays
    // down.
    waitInSteps(app, 250, 5);
}

// F4: whether TUNE points take the row of the pitch dots near them. Kept in the settings file.
void toggleTuneFollowsDots(AppState& app) {
    bool& follows = app.settings.tuneFollowsDots;
    follows = !follows;
    // Without a settings path the switch still works, but lasts only for this run.
    if (!app.settingsPath.empty()) writeSetting(app.settingsPath, kTuneFollowsDotsSetting, follows ? "1" : "0");
    app.messages.notice1 = follows ? "TUNE folgt den Punkten: AN"_cp437 : "TUNE folgt den Punkten: AUS"_cp437;
    app.messages.notice2 = follows ? "           Klicks mit TUNE rasten auf die Tonhöhenpunkte in ihrer Nähe ein.  (F4)"_cp437
                                   : "           Klicks mit TUNE bleiben, wo sie gesetzt werden.  (F4)"_cp437;
    showFlashNotice(app);
    // One press, one switch.
    while (app.platform.keyHeld(scan::F1 + 3)) {
        app.platform.sleepMs(10);
        // The held key can go on filling the keyboard buffer; emptying it here keeps those repeats
        // from reaching the next cycle.
        drainKeyboardActingOnClose(app);
    }
}

void recomputeFilteredTrack(AppState& app) {
    // The start is put back after the pass, so the user stays at the same place whatever the pass
    // does to startSample.
    const std::int32_t start = app.view.startSample;
    app.filteredTrack.passMode = 2;
    runFilteringPass(app);
    app.view.startSample = start;
    fullRedraw(app);
}

void selectTool(AppState& app, EditTool tool) {
    if (app.settings.tool == tool) {
        // A short blink of all four buttons shows the click on the chosen one.
        app.settings.tool = EditTool::None;
        drawToolButtons(app);
        app.platform.sleepMs(45);
    }
    // Also restores the tool that the blink above switched off. Clicking the chosen tool therefore
    // never deselects it, but it does drop the draft.
    app.settings.tool = tool;
    dropDraft(app);
    fullRedraw(app);
}

// The left button lowers the value, any other raises it, within 0 to 1. A pure factor could
// neither leave 0 nor reach it, so below 0.3 a fixed 0.02 is added or taken off first: from 0 one
// click gives 0.023, and two clicks down from there end at 0.
void changeVolume(AppState& app, float& v) {
    if (app.input.mouseButtons & kLeftButton) {
        if (v > 0) {
            if (v < 0.3f) v -= 0.02f;
            v *= 0.85f;
            if (v < 0) v = 0;
        }
    } else if (v < 1) {
        if (v < 0.3f) v += 0.02f;
        v *= 1.15f;
        if (v > 1) v = 1;
    }
    drawVolumeKnobs(app);
}

void changeCalibration(AppState& app) {
    std::int16_t& hz = app.settings.calibrationHz;
    const bool right = (app.input.mouseButtons & kLeftButton) == 0;
    // The limits are tested before the step, not after it, so a step of 4 can overshoot; the clamp
    // below catches that. With Ctrl, 518 goes to 519, then 523, and is cut to 520.
    const auto step = [&](int by) {
        if (right && hz < 520) hz = static_cast<std::int16_t>(hz + by);
        if (!right && hz > 360) hz = static_cast<std::int16_t>(hz - by);
    };
    step(1);
    // Together with the single step above, Ctrl changes the value by 5.
    if (ctrlHeld(app)) step(4);
    hz = static_cast<std::int16_t>(std::clamp<int>(hz, 360, 520));
    fullRedraw(app);
    waitInSteps(app, 50, 10);
}

// Each click steps the filter by one; the costly filtering pass runs once, 1.2 s after the
// last click.
void stepDetectionFilter(AppState& app) {
    Platform& p = app.platform;
    for (;;) {
        DetectionFilter& filter = app.settings.detectionFilter;
        // Uses the pointer position of the latest poll, so the user can change direction between
        // clicks by moving to the other half of the panel.
        filter = app.input.mouseX < kFilterPanelMiddle ? previousDetectionFilter(filter) : nextDetectionFilter(filter);
        drawFilterPanel(app);
        // One press counts as one step, however long it is held. The 1.2 s start only after the
        // release.
        waitForRelease(app, 21);
        bool again = false;
        const double deadline = p.clock() + 1.2;
        while (p.clock() < deadline) {
            p.sleepMs(10);
            pollPointerAndWheel(app);
            if (app.input.mouseButtons != 0) {
                again = true;
                break;
            }
        }
        if (!again) break;
        fullRedraw(app);
        waitInSteps(app, 80, 10);
    }
    // Keys typed while stepping do not act afterwards; the close button does.
    drainKeyboardActingOnClose(app);
    // The start is saved before the pass and put back after both the pass and the note grid, so
    // the view does not jump.
    app.view.savedStart = app.view.startSample;
    designDetectionKernel(app);
    app.filteredTrack.passMode = 1;
    runFilteringPass(app);
    app.view.startSample = app.view.savedStart;
    // A new filter brings its own default range, which replaces a range picked by hand. It is set
    // before the note grid so that the grid is computed with it.
    app.settings.voiceRange = defaultVoiceRange(static_cast<int>(app.settings.detectionFilter));
    computeNoteGrid(app);
    app.view.startSample = app.view.savedStart;
    fullRedraw(app);
    waitInSteps(app, 50, 10);
    // A second time, for keys typed during the filtering pass itself.
    drainKeyboardActingOnClose(app);
}

void setVoiceRange(AppState& app, int range) {
    app.settings.voiceRange = range;
    computeNoteGrid(app);
    fullRedraw(app);
}

// The value is a reference into the settings and is flipped before anything is redrawn. If
// dropsDraft is set the draft is discarded; otherwise it stays and is rendered again under the new
// setting.
void toggleSwitch(AppState& app, bool& value, bool dropsDraft) {
    // Held longer than the cycle's wait the button would toggle twice.
    waitForRelease(app);
    value = !value;
    if (dropsDraft) dropDraft(app);
    else app.draftPitchDots.clear();  // the re-render measures them anew
    fullRedraw(app);
    if (!dropsDraft) rerender(app);
}

}  // namespace

// --- The click dispatcher -----------------------------------------------------------------

void dispatchClick(AppState& app) {
    InputState& in = app.input;
    const int x = in.mouseX, y = in.mouseY;
    ViewState& v = app.view;
    // An arrow key has no click point, so its step is handled before the rectangles and the
    // pointer position is ignored. The step is cleared first so that the next real click is not
    // taken for an arrow key.
    if (in.arrowStep != 0) {
        const double fraction = in.arrowStep > 0 ? 0.42 : -0.42;
        in.arrowStep = 0;
        moveWindow(app, fraction);
        return;
    }
    // Tested before the rectangles because the marker moves: where it overlaps one of them, the
    // marker gets the click.
    if (x > v.markerLeft && x < v.markerRight && y >= kMarkerTop && y <= kMarkerBottom) {
        // The draft was rendered for the old position: it must not be kept at the new one.
        dropDraft(app);
        drawButton(app, Button::Speichern);
        dragWindowMarker(app);
    } else if (kInfoArea.contains(x, y)) {
        showHelpPage(app, topic::Information);
    } else if (kUndoArea.contains(x, y)) {
        waitForRelease(app);  // one slow click must not undo twice
        undoKeptEdit(app);
    } else if (kSpeichernArea.contains(x, y)) {
        keepDraft(app);  // only with a draft
    } else if (kSaveArea.contains(x, y)) {
        if (app.unsavedChanges == 1) {
            saveResult(app);
            dropDraft(app);
            fullRedraw(app);
        }
    } else if (kShiftArea.contains(x, y)) {
        selectTool(app, EditTool::Shift);
    } else if (kVibratoArea.contains(x, y)) {
        selectTool(app, EditTool::Vibrato);
    } else if (kTuneArea.contains(x, y)) {
        selectTool(app, EditTool::Tune);
    } else if (kDetuneArea.contains(x, y)) {
        selectTool(app, EditTool::Detune);
    } else if (kKorrekturArea.contains(x, y)) {
        toggleSwitch(app, app.settings.korrektur, false);
    } else if (kTolArea.contains(x, y)) {
        toggleSwitch(app, app.settings.tol, false);
    } else if (kBasArea.contains(x, y)) {
        toggleSwitch(app, app.settings.bas, false);
    } else if (kLeiArea.contains(x, y)) {
        // Unlike the three switches above, this one discards the draft instead of rendering it
        // again.
        toggleSwitch(app, app.settings.lei, true);
    } else if (kFlaArea.contains(x, y)) {
        app.platform.sleepMs(20);
        waitForRelease(app);
        // Switches between 190 and 380. A value of 0 counts as 190 and so goes to 380; any other
        // value returns to 190.
        app.settings.flatLimit = (app.settings.flatLimit == 0 || app.settings.flatLimit == 190) ? 380 : 190;
        app.draftPitchDots.clear();  // the re-render measures them anew
        fullRedraw(app);
        rerender(app);
    } else if (kPlayWorkArea.contains(x, y)) {
        // The file has to be written before playPreview can play the current state.
        writePreviewFile(app, 1);
        playPreview(app);
    } else if (kPlayDraftArea.contains(x, y)) {
        playDraft(app);  // only with a draft
    } else if (kAccompVolumeArea.contains(x, y)) {
        // Only a loaded accompaniment of (nearly) the work track's length has a volume.
        if (!app.accompaniment.path.empty() &&
            std::fabs(app.workTrack.durationMs - app.accompaniment.durationMs) < 201)
            changeVolume(app, app.settings.accompVolume);
    } else if (kWorkVolumeArea.contains(x, y)) {
        changeVolume(app, app.settings.soloVolume);
    } else if (kPageForwardArea.contains(x, y)) {
        moveWindow(app, 0.87);
    } else if (kPageBackArea.contains(x, y)) {
        moveWindow(app, -0.87);
    } else if (kStepForwardArea.contains(x, y)) {
        moveWindow(app, 0.42);
    } else if (kStepBackArea.contains(x, y)) {
        moveWindow(app, -0.42);
    } else if (kVoiceRangeHighArea.contains(x, y)) {
        setVoiceRange(app, -1);
    } else if (kVoiceRangeMiddleArea.contains(x, y)) {
        setVoiceRange(app, 0);
    } else if (kVoiceRangeLowArea.contains(x, y)) {
        setVoiceRange(app, 1);
    } else if (kFilterArea.contains(x, y)) {
        stepDetectionFilter(app);
    } else if (kKalibArea.contains(x, y)) {
        changeCalibration(app);
    } else if (kExitArea.contains(x, y)) {
        confirmExit(app);
    }
}

// --- Cycle and idle pass ------------------------------------------------------------------

namespace {

// The window was closed while an action ran: the program ends at once, unless edits would
// be lost; then the user is asked.
void closedDuringAction(AppState& app, bool clearFirst) {
    // If the user declines to leave, this returns and the program carries on; without unsaved
    // edits endProgram is reached instead.
    if (app.unsavedChanges == 1) {
        confirmExit(app);
        return;
    }
    if (clearFirst) app.canvas.clearScreen();
    endProgram(app);
}

// Sets the click position of a key that acts as a button.
bool clickAt(AppState& app, int x, int y) {
    // The result is always true, so that a key handler can return the call directly and end the
    // cycle as a mouse click does.
    app.input.mouseX = x;
    app.input.mouseY = y;
    dispatchClick(app);
    return true;
}

}  // namespace

void runCycle(AppState& app) {
    Platform& p = app.platform;
    app.view.partialRedraw = false;
    // Reads one key per cycle. With any key found the cycle ends at once, so several keys typed
    // ahead are dropped one after another before the first idle pass runs.
    app.input.lastKey = p.readKey();
    if (app.input.lastKey == kCloseKey) {
        closedDuringAction(app, true);
        return;
    }
    if (!app.input.lastKey.empty()) return;  // a key typed while the last action ran

    pollPointerAndWheel(app);
    const double pressed = p.clock();
    // A button still down after 0.2 s is no longer waited for. The next idle pass sees it as a new
    // click, which makes a held button repeat, for example on the volume knobs.
    while (app.input.mouseButtons != 0 && p.clock() - pressed < 0.2) {
        pollPointerAndWheel(app);
        p.sleepMs(21);
    }
    if (p.readKey() == kCloseKey) closedDuringAction(app, false);

    // Forgets the press that has already been acted on; only what the idle pass polls from here on
    // counts.
    app.input.mouseButtons = 0;
    app.view.nextIdleRedraw = p.clock() + app.view.idleRedrawInterval;
    while (!runIdlePass(app)) {
    }
}

bool runIdlePass(AppState& app) {
    Platform& p = app.platform;
    InputState& in = app.input;
    // Gives up the processor between passes, as the loop polls and never blocks on an event.
    p.sleepMs(15);
    pollPointerAndWheel(app);
    // A press seen here counts even when the second look finds the button up again.
    const std::int32_t pressedAtFirstLook = in.mouseButtons;

    const std::int32_t wheelBefore = in.lastWheel;
    scrollByWheel(app);
    // Returns false because scrolling is not a click: the idle passes go on without the release
    // wait in runCycle.
    if (in.lastWheel != wheelBefore) return false;

    updateContextHelp(app);
    // A click seen by the context help still counts (one that closed a help page is over).
    const int seenButtons = in.mouseButtons;
    pollPointerAndWheel(app);
    // Merges all three looks, so a short press that falls between two polls is not lost.
    in.mouseButtons |= pressedAtFirstLook | seenButtons;
    if (in.mouseX > -1 && in.mouseButtons != 0) {
        dispatchClick(app);
        return true;
    }

    in.lastKey = p.readKey();
    // Only the first key acts. Up to 15 more are discarded, so that the repeats of a held key do
    // not queue up behind a slow action.
    for (int i = 0; i < 15 && p.keyAvailable(); ++i) p.readKey();
    if (in.lastKey == kCloseKey) confirmExit(app);

    const std::string& key = in.lastKey;
    const bool ctrl = ctrlHeld(app);
    const auto held = [&](int code) { return p.keyHeld(code); };

    // Enter without a draft falls through to the tests below.
    if (key == "\r" && app.editDraft.exists) {
        keepDraft(app);
        return false;
    }
    if (key == " " && !ctrl) return clickAt(app, kPlayWorkKeyPoint.x, kPlayWorkKeyPoint.y);
    if (held(scan::F2)) {
        stepNoteOffset(app);
        return false;
    }
    if (key == " " && ctrl) return clickAt(app, kPlayDraftKeyPoint.x, kPlayDraftKeyPoint.y);
    if (held(scan::F) && ctrl) {
        recomputeFilteredTrack(app);
        return false;
    }
    // The digit itself is passed on: '7' gives 7. With another tool chosen, digits do nothing
    // here.
    if (key.size() == 1 && key[0] >= '1' && key[0] <= '9' && app.settings.tool == EditTool::Detune) {
        renderDetune(app, key[0] - '0');
        fullRedraw(app);
        return false;
    }
    if (held(scan::Home)) {
        dropDraft(app);
        app.view.startSample = 1;
        partialRedraw(app);
        return false;
    }
    if (held(scan::End)) {
        dropDraft(app);
        app.view.startSample = app.workTrack.sampleCount - app.view.lengthSamples;
        partialRedraw(app);
        return false;
    }
    // PageUp goes forward and PageDown back.
    for (const auto& [code, fraction] : {std::pair{scan::PageUp, 0.87}, {scan::PageDown, -0.87}}) {
        if (!held(code)) continue;
        // Waits for the release, but at most 90 ms: a short tap moves one page, a key held down
        // keeps paging.
        const double until = p.clock() + 0.09;
        while (held(code) && p.clock() < until) p.sleepMs(10);
        moveWindow(app, fraction);
        return true;
    }
    // Must stand before the loop over F5 to F10, which would otherwise take F5 as a plain zoom.
    if (held(scan::F5) && ctrl) {
        showDetailView(app);
        return false;
    }
    for (int code = scan::F5; code <= scan::F10; ++code) {
        if (held(code)) {
            zoom(app, code);
            return false;
        }
    }
    // Tests the held state, so the loop below has to wait for the release; otherwise one long
    // press would undo several edits.
    if (held(scan::Backspace)) {
        undoKeptEdit(app);
        while (held(scan::Backspace)) {
            p.sleepMs(10);
            drainKeyboardActingOnClose(app);
        }
        return false;
    }
    if (held(scan::F1 + 3)) {
        toggleTuneFollowsDots(app);
        return false;
    }
    if (held(scan::F12)) {
        switchSoundMode(app);
        while (held(scan::F12)) {  // one switch per press
            p.sleepMs(10);
            drainKeyboardActingOnClose(app);
        }
        return false;
    }
    if (held(scan::F1) && !held(scan::F2)) {
        showStatusHelp(app);
        return false;
    }
    if (shiftHeld(app)) {
        // With DETUNE chosen no line can be drawn, so the draft is left alone and a notice points
        // to the digit keys.
        if (app.settings.tool != EditTool::Detune) {
            dropDraft(app);
            captureEditCurve(app);
            return false;
        }
        app.messages.notice1 = "DETUNE ... BITTE EINE DER TASTEN  [1]  BIS  [9] drücken."_cp437;
        app.messages.notice2 = "           Linienzeichnen mit SHIFT & Maus geht hier nicht."_cp437;
        showFlashNotice(app);
        return false;
    }
    if (held(scan::Esc) && app.editDraft.exists) {
        // No line is drawn: the draft goes and the screen shows it, the pointer stays put.
        dropDraft(app);
        fullRedraw(app);
        // A time in the past makes the next pass that finds no input redraw at once.
        app.view.nextIdleRedraw = p.clock() - 1.0;
        return false;
    }
    if (held(scan::F3)) {
        showHelpPage(app, topic::AccompanimentQuestion);
        waitMs(p, 1000);
        loadAccompaniment(app);
        return false;
    }
    if (key == keyBufferEntry(scan::F11, false)) {
        stepWindowScale(app);
        return false;
    }
    in.arrowStep = 0;
    if (held(scan::Right) || held(scan::Left)) {
        // Right wins when both arrows are held.
        in.arrowStep = held(scan::Right) ? 1 : -1;
        p.sleepMs(30);
        dispatchClick(app);
        return true;
    }
    // Reached only when no input above has ended the pass. The new time is taken after the redraw,
    // so a slow redraw does not shorten the interval.
    if (p.clock() > app.view.nextIdleRedraw) {
        fullRedraw(app);
        app.view.nextIdleRedraw = p.clock() + app.view.idleRedrawInterval;
    }
    return false;
}

void runMainLoop(AppState& app) {
    app.mainLoopRunning = true;
    // The loop has no exit condition; it is left only by an exception such as the ProgramExit that
    // runProgram catches.
    for (;;) runCycle(app);
}

}  // namespace melo
