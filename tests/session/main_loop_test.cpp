// The main loop through the headless backend: keys, clicks and the wheel on a loaded track.
#include <gtest/gtest.h>

#include "analysis/detection_filter.h"
#include "platform/cp437.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

// Every session ends by the close button; with nothing unsaved that ends the program with 0.
struct Loop : LoopSession {
    using LoopSession::LoopSession;
    void run(std::int64_t closeAt, const std::function<void(AppState&)>& prepare = {}) {
        LoopSession::run(closeAt, prepare);
        ASSERT_EQ(s.exitCode, 0) << "the close button ends the program";
    }
};

constexpr std::int32_t kWindow = 170914;
constexpr std::int32_t kPage = 148695;  // 0.87 of the window
constexpr std::int32_t kStep = 71784;   // 0.42 of the window

TEST(MainLoop, PageUpHeldPagesOncePerCycleBy87Percent) {
    Loop one;
    one.hold(Loop::kStart, 50, scan::PageUp);
    one.run(Loop::kStart + 1000);
    EXPECT_EQ(one.app().view.startSample, 1 + kPage);

    Loop held;
    held.hold(Loop::kStart, 600, scan::PageUp);
    held.run(Loop::kStart + 2000);
    const std::int32_t moved = held.app().view.startSample - 1;
    EXPECT_EQ(moved % kPage, 0);
    EXPECT_GE(moved / kPage, 3);  // several cycles in 0.6 s
    EXPECT_LE(moved / kPage, 7);  // but once per cycle, not once per pass
}

TEST(MainLoop, ArrowStepsTheWindowWhereverThePointerIs) {
    Loop l;
    l.s.platform.schedule(TimelineEvent::pointerMove(Loop::kStart, 890, 67));  // on UNDO
    l.hold(Loop::kStart + 100, 40, scan::Right);
    l.hold(Loop::kStart + 1000, 40, scan::Right);
    l.hold(Loop::kStart + 2000, 40, scan::Left);
    l.run(Loop::kStart + 3000);
    EXPECT_EQ(l.app().view.startSample, 1 + kStep);
    EXPECT_EQ(l.app().input.arrowStep, 0);
}

TEST(MainLoop, ZoomKeysChooseTheLongestLevelTheTrackExceeds) {
    struct Case { int key; std::int32_t length; };
    // 10 s at 44100 Hz: F9 and F10 fall back to zoomF8 (7.4 s).
    for (const Case& k : {Case{scan::F1 + 4, 68355}, Case{scan::F1 + 6, 191835}, Case{scan::F1 + 7, 326340},
                          Case{scan::F1 + 8, 326340}, Case{scan::F10, 326340}}) {
        Loop l(10.0);
        l.hold(Loop::kStart, 50, k.key);
        l.run(Loop::kStart + 1000);
        EXPECT_EQ(l.app().view.lengthSamples, k.length) << "F" << k.key - scan::F1 + 1;
        EXPECT_LE(l.app().view.startSample + l.app().view.lengthSamples, l.app().workTrack.sampleCount + 1);
    }
}

TEST(MainLoop, ZoomWithAWaitingDraftIsRefusedUnlessTheLengthStays) {
    // F9 on the 10-second track asks for the current length (zoomF8): no notice.
    Loop same(10.0);
    same.hold(Loop::kStart, 50, scan::F1 + 7);         // to zoomF8
    same.hold(Loop::kStart + 500, 50, scan::F1 + 8);   // F9: target zoomF8 again
    same.run(Loop::kStart + 1500, [](AppState& app) { app.editDraft.exists = 1; });
    EXPECT_EQ(same.app().view.lengthSamples, kWindow);  // F8 itself was refused ...
    Loop other(10.0);
    other.s.platform.schedule(TimelineEvent::pointerMove(Loop::kStart - 500, 400, 300));
    other.hold(Loop::kStart, 50, scan::F1 + 4);
    other.run(Loop::kStart + 13000, [](AppState& app) { app.editDraft.exists = 1; });
    EXPECT_EQ(other.app().view.lengthSamples, kWindow);
    const auto& cursors = other.s.platform.cursorHistory();
    EXPECT_NE(std::find(cursors.begin(), cursors.end(), SystemCursor::NoEntry), cursors.end());
    // ... and a length that stays is accepted with the draft.
    Loop kept(10.0);
    kept.hold(Loop::kStart, 50, scan::F1 + 7);
    kept.hold(Loop::kStart + 500, 50, scan::F1 + 8);
    kept.run(Loop::kStart + 1500, [](AppState& app) { app.view.lengthSamples = app.view.zoomF8; app.editDraft.exists = 1; });
    EXPECT_EQ(kept.app().view.lengthSamples, 326340);
    EXPECT_EQ(kept.app().editDraft.exists, 1);
}

TEST(MainLoop, FiveOffsetStepsComeBackToZero) {
    Loop l;
    const float expected[] = {0.33f, 0.66f, -0.67f, -0.34f, 0.0f};
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) l.hold(Loop::kStart + 600 * i, 100, scan::F1 + 1);
    l.run(Loop::kStart + 3500);
    EXPECT_EQ(l.app().settings.noteOffset, expected[4]);
    Loop once;
    once.hold(Loop::kStart, 100, scan::F1 + 1);
    once.run(Loop::kStart + 1000);
    EXPECT_FLOAT_EQ(once.app().settings.noteOffset, expected[0]);
}

TEST(MainLoop, KalibSteps) {
    struct Case { int start; bool ctrl; int buttons; int result; };
    for (const Case& k : {Case{519, true, kRightButton, 520}, Case{440, true, kRightButton, 445},
                          Case{440, false, kLeftButton, 439}, Case{361, true, kLeftButton, 360}}) {
        Loop l;
        if (k.ctrl) l.hold(Loop::kStart, 500, scan::Ctrl);
        l.click(Loop::kStart + 100, 890, 659, k.buttons);
        l.run(Loop::kStart + 1500, [&](AppState& app) { app.settings.calibrationHz = static_cast<std::int16_t>(k.start); });
        EXPECT_EQ(l.app().settings.calibrationHz, k.result) << k.start;
    }
}

TEST(MainLoop, ClicksShorterThanOnePassActOnce) {
    // Ten taps on KALIB, each released before the idle pass's 15 ms sleep ends (0 to 9 ms
    // down), at every phase of the pass: each lowers it by one.
    Loop l;
    for (int k = 0; k < 10; ++k) l.click(Loop::kStart + 100 + 300 * k + 7 * k, 890, 659, kLeftButton, k);
    l.run(Loop::kStart + 4000);
    EXPECT_EQ(l.app().settings.calibrationHz, 430);
}

TEST(MainLoop, TheCloseButtonDuringTheDetailViewOrTheF3DialogGoesToTheExitQuestion) {
    // Detail view (Ctrl+F5): it waits 4 s and then up to 14 s for a key.
    for (const std::int64_t closeAfter : {1000, 6000}) {
        LoopSession l;
        l.hold(Loop::kStart, 300, scan::Ctrl);
        l.hold(Loop::kStart + 100, 100, scan::F1 + 4);
        l.s.platform.schedule(TimelineEvent::close(Loop::kStart + closeAfter));
        l.s.runStartupAndMainLoop();
        EXPECT_EQ(l.s.exitCode, 0);
        // Nothing unsaved: the question ends the program at once; the 4 s pass first.
        EXPECT_LT(l.s.endUs, (Loop::kStart + std::max<std::int64_t>(closeAfter, 4100) + 200) * 1000) << closeAfter;
    }
    // With unsaved changes the question is asked; Esc stays in the program and the detail view
    // ends as usual with the window length restored.
    {
        LoopSession l;
        l.hold(Loop::kStart, 300, scan::Ctrl);
        l.hold(Loop::kStart + 100, 100, scan::F1 + 4);
        l.s.platform.schedule(TimelineEvent::close(Loop::kStart + 5000));
        l.hold(Loop::kStart + 6000, 50, scan::Esc);
        l.hold(Loop::kStart + 8000, 50, scan::Space);  // "any other key" at the next question
        l.s.platform.schedule(TimelineEvent::close(Loop::kStart + 7500));
        l.s.runStartupAndMainLoop([](AppState& app) { app.unsavedChanges = 1; });
        EXPECT_EQ(l.s.exitCode, 0);
        EXPECT_EQ(l.app().view.lengthSamples, kWindow);
        EXPECT_EQ(l.app().messages.line1, toCp437("Programm beenden? Wollen Sie die Datei nicht speichern (SAVE) ?"));
        EXPECT_GT(l.s.endUs, (Loop::kStart + 8000) * 1000);
    }
    // The F3 dialog: the close pressed while it is open ends the program when it returns.
    {
        LoopSession l;
        l.s.platform.queueDialogAnswer("", true);
        l.hold(Loop::kStart, 50, scan::F1 + 2);
        l.hold(Loop::kStart + 300, 50, scan::Space);  // yes, an accompaniment
        l.s.platform.schedule(TimelineEvent::close(Loop::kStart + 60000));
        l.s.runStartupAndMainLoop();
        EXPECT_EQ(l.s.exitCode, 0);
        ASSERT_FALSE(l.s.platform.dialogTimesUs().empty());
        EXPECT_LT(l.s.endUs - l.s.platform.dialogTimesUs().back(), 100'000);
    }
}

TEST(MainLoop, ButtonsActOnEitherMouseButtonAndSwitchesOnceperClick) {
    Loop l;
    l.click(Loop::kStart, 890, 170, kRightButton);           // SHIFT with the right button
    l.click(Loop::kStart + 1000, 890, 283, kLeftButton, 900); // KORREKTUR held almost a second
    l.click(Loop::kStart + 3000, 866, 330);                   // LEI
    l.click(Loop::kStart + 4000, 915, 330);                   // FLA
    l.run(Loop::kStart + 5000);
    EXPECT_EQ(l.app().settings.tool, EditTool::Shift);
    EXPECT_FALSE(l.app().settings.korrektur);
    EXPECT_FALSE(l.app().settings.lei);
    EXPECT_EQ(l.app().settings.flatLimit, 380);
}

TEST(MainLoop, TheCloseButtonWhileTheFilterStepsIsActedOn) {
    // Pressed in the 1.2 s after a click on the filter panel's plus, and pressed while its
    // Backspace undo is held: nothing unsaved, so the program ends then, not at a later close.
    for (const bool backspace : {false, true}) {
        LoopSession l;
        if (backspace)
            l.hold(Loop::kStart, 1000, scan::Backspace);
        else
            l.click(Loop::kStart, 915, 520);
        l.s.platform.schedule(TimelineEvent::close(Loop::kStart + 400));
        l.s.platform.schedule(TimelineEvent::close(Loop::kStart + 30000));
        l.s.runStartupAndMainLoop();
        EXPECT_EQ(l.s.exitCode, 0) << backspace;
        EXPECT_LT(l.s.endUs, (Loop::kStart + 20000) * 1000) << backspace;
    }
}

TEST(MainLoop, VolumesAndTheAccompanimentVolumeNeedsAnAccompaniment) {
    Loop l;
    l.click(Loop::kStart, 868, 450, kLeftButton);
    l.click(Loop::kStart + 1000, 868, 450, kRightButton);
    l.click(Loop::kStart + 2000, 915, 450, kRightButton);  // accompaniment: none loaded
    // The duration of a refused accompaniment stays behind; it must not enable the knob.
    l.run(Loop::kStart + 3000, [](AppState& app) { app.accompaniment.durationMs = app.workTrack.durationMs; });
    EXPECT_FLOAT_EQ(l.app().settings.soloVolume, 0.85f * 1.15f);
    EXPECT_EQ(l.app().settings.accompVolume, 0.0f);
}

TEST(MainLoop, TwoClicksOnPlusMoveTheFilterByTwoAndRunOnePass) {
    Loop l;
    l.click(Loop::kStart, 915, 520);
    l.click(Loop::kStart + 600, 915, 520);
    l.run(Loop::kStart + 8000);
    const AppState& app = l.app();
    EXPECT_EQ(app.settings.detectionFilter, DetectionFilter::Frau);  // UMIT + 2
    EXPECT_EQ(app.settings.voiceRange, 1);
    EXPECT_EQ(app.filteredTrack.passMode, 1);
    std::vector<float> frau(713);
    designKernelCoefficients(4, 44100, 160, frau.data());
    EXPECT_EQ(app.detectionKernel.coefficients[160], frau[160]);
    EXPECT_EQ(app.view.startSample, 1);
}

TEST(MainLoop, ScrollingAgainstEitherEndStopsThereAndBlinks) {
    Loop back;
    back.s.platform.schedule(TimelineEvent::pointerMove(Loop::kStart, 400, 300));
    back.s.platform.schedule(TimelineEvent::wheel(Loop::kStart + 100, -3));
    back.run(Loop::kStart + 1000);
    EXPECT_EQ(back.app().view.startSample, 1);
    const auto& cursors = back.s.platform.cursorHistory();
    EXPECT_NE(std::find(cursors.begin(), cursors.end(), SystemCursor::NoEntry), cursors.end());

    Loop forward;
    forward.s.platform.schedule(TimelineEvent::pointerMove(Loop::kStart, 400, 300));
    forward.hold(Loop::kStart + 100, 40, scan::End);
    forward.s.platform.schedule(TimelineEvent::wheel(Loop::kStart + 1000, 5));
    forward.run(Loop::kStart + 2000);
    const AppState& app = forward.app();
    EXPECT_EQ(app.view.startSample, app.workTrack.sampleCount - app.view.lengthSamples);
    EXPECT_EQ(app.input.lastWheel, 5);
}

TEST(MainLoop, APartialRedrawLeavesTheRightPanelUntouched) {
    Loop l;
    l.s.platform.schedule(TimelineEvent::pointerMove(Loop::kStart, 400, 300));
    l.s.snapshotAt(Loop::kStart + 200);
    l.s.platform.schedule(TimelineEvent::wheel(Loop::kStart + 300, 2));
    l.s.snapshotAt(Loop::kStart + 800);
    l.click(Loop::kStart + 1000, 890, 659);  // KALIB: a full redraw, with a fresh knob texture
    l.s.snapshotAt(Loop::kStart + 1500);
    l.run(Loop::kStart + 2000);
    ASSERT_EQ(l.s.snapshots.size(), 3u);
    EXPECT_GT(l.app().view.startSample, 1);
    const auto differing = [&](const ShownFrame& a, const ShownFrame& b, int x1, int x2) {
        int n = 0;
        for (int y = 0; y < Canvas::kHeight; ++y)
            for (int x = x1; x <= x2; ++x)
                n += a.pixels[static_cast<std::size_t>(y) * Canvas::kWidth + x] !=
                     b.pixels[static_cast<std::size_t>(y) * Canvas::kWidth + x];
        return n;
    };
    EXPECT_GT(differing(l.s.snapshots[0], l.s.snapshots[1], 0, 827), 0);    // the view moved
    EXPECT_EQ(differing(l.s.snapshots[0], l.s.snapshots[1], 831, 949), 0);  // the panel did not
    EXPECT_GT(differing(l.s.snapshots[1], l.s.snapshots[2], 831, 949), 0);  // a full redraw does
}

TEST(MainLoop, VoiceRangeButtonsAnswerWhereTheyAreDrawn) {
    struct Case { int y; int range; };
    for (const Case& k : {Case{650, -1}, Case{660, -1}, Case{667, -1}, Case{668, 0}, Case{684, 0},
                          Case{685, 1}, Case{700, 1}}) {
        Loop l;
        l.click(Loop::kStart, 813, k.y);
        l.run(Loop::kStart + 1000, [](AppState& app) { app.settings.voiceRange = 5; });
        EXPECT_EQ(l.app().settings.voiceRange, k.range) << k.y;
    }
}

TEST(MainLoop, DraggingTheMarkerDropsAWaitingDraft) {
    Loop l;
    l.s.platform.schedule(TimelineEvent::pointerMove(Loop::kStart, 40, 695));
    l.s.platform.schedule(TimelineEvent::buttonDown(Loop::kStart + 50, kLeftButton));
    l.s.platform.schedule(TimelineEvent::pointerMove(Loop::kStart + 300, 140, 695));
    l.s.platform.schedule(TimelineEvent::buttonUp(Loop::kStart + 600, kLeftButton));
    l.run(Loop::kStart + 1500, [](AppState& app) { app.editDraft.exists = 1; app.editDraft.lineEnd = 99; });
    EXPECT_GT(l.app().view.startSample, 1);
    EXPECT_EQ(l.app().editDraft.exists, 0);
    EXPECT_EQ(l.app().editDraft.lineEnd, 0);
}

TEST(MainLoop, DetailViewComesBackToTheLengthBeforeAndEatsItsKey) {
    Loop l;
    l.hold(Loop::kStart, 300, scan::Ctrl);
    l.hold(Loop::kStart + 100, 100, scan::F1 + 4);
    l.s.snapshotAt(Loop::kStart + 1000);
    l.s.platform.schedule(TimelineEvent::type(Loop::kStart + 6000, "1"));  // ends the wait
    l.run(Loop::kStart + 8000, [](AppState& app) { app.settings.tool = EditTool::Detune; });
    EXPECT_EQ(l.app().view.lengthSamples, kWindow);
    EXPECT_FALSE(l.app().view.detailMode);
    EXPECT_FALSE(l.s.platform.keyAvailable());
    // The detail window is drawn with the filtered signal in colour 2.
    ASSERT_EQ(l.s.snapshots.size(), 1u);
    int green = 0;
    for (std::uint8_t p : l.s.snapshots[0].pixels) green += p == 2;
    EXPECT_GT(green, 100);
}

TEST(MainLoop, ClosingWhileAnActionRunsAsksWhenEditsAreUnsaved) {
    // A long press on the note view keeps the cycle waiting; the close arrives meanwhile and
    // is read at the start of the next cycle.
    Loop l;
    l.click(Loop::kStart, 400, 300, kLeftButton, 500);
    l.s.platform.schedule(TimelineEvent::close(Loop::kStart + 100));
    l.hold(Loop::kStart + 2000, 100, scan::Esc);  // stay
    l.s.platform.schedule(TimelineEvent::close(Loop::kStart + 3000));
    l.s.platform.schedule(TimelineEvent::type(Loop::kStart + 3500, "j"));  // and leave
    l.s.runStartupAndMainLoop([](AppState& app) { app.unsavedChanges = 1; });
    EXPECT_EQ(l.s.exitCode, 0);
    EXPECT_NEAR(static_cast<double>(l.s.endUs) / 1000.0, Loop::kStart + 3500 + 30, 60);

    Loop saved;  // nothing unsaved: the program ends at once
    saved.click(Loop::kStart, 400, 300, kLeftButton, 500);
    saved.s.platform.schedule(TimelineEvent::close(Loop::kStart + 100));
    saved.s.runStartupAndMainLoop();
    EXPECT_EQ(saved.s.exitCode, 0);
    EXPECT_LT(saved.s.endUs / 1000, Loop::kStart + 700);
    // Read after the wait for the buttons (the cycle's second read), the screen is not cleared.
    EXPECT_NE(saved.s.app->canvas.getPixel(900, 600), saved.s.app->canvas.getPixel(400, 150));
}

TEST(MainLoop, ShiftWithDetuneShowsItsNotice) {
    Loop l;
    l.hold(Loop::kStart, 100, scan::LShift);
    l.s.snapshotAt(Loop::kStart + 600);
    l.run(Loop::kStart + 13000, [](AppState& app) { app.settings.tool = EditTool::Detune; });
    ASSERT_EQ(l.s.snapshots.size(), 1u);
    Canvas expected;
    expected.fillBox(0, 0, 827, 31, 115);
    const ShownFrame& f = l.s.snapshots[0];
    EXPECT_EQ(f.pixels[2 * Canvas::kWidth + 2], 115);
}

}  // namespace
}  // namespace melo::session

namespace melo::session {
namespace {

// The main screen as shown, at the rectangles and colours of the right panel.
TEST(MainLoop, TheShownPanelFollowsTheSettings) {
    Loop l;
    l.s.snapshotAt(Loop::kStart);                  // as started: TUNE chosen, KORREKTUR on
    l.click(Loop::kStart + 100, 890, 283);         // KORREKTUR off
    l.s.snapshotAt(Loop::kStart + 1000);
    l.run(Loop::kStart + 1500);
    ASSERT_EQ(l.s.snapshots.size(), 2u);
    const ShownFrame& before = l.s.snapshots[0];
    const ShownFrame& after = l.s.snapshots[1];
    const Rgb inner{97, 97, 97}, face{214, 214, 214}, black{0, 0, 0};
    EXPECT_EQ(before.at(848, 210), inner);   // the active tool's inner outline (TUNE, x0 848, y0 210)
    EXPECT_EQ(before.at(848, 162), face);    // SHIFT is not active: no inner outline
    EXPECT_EQ(before.at(847, 297), black);   // TOL's outline while KORREKTUR is on
    EXPECT_EQ(after.at(847, 297), inner);    // greyed (colour 23) once it is off
    EXPECT_EQ(after.at(895, 321), inner);    // FLA too
    EXPECT_EQ(after.at(847, 321), black);    // LEI does not depend on KORREKTUR
}

}  // namespace
}  // namespace melo::session
