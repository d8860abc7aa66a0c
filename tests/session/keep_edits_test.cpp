// UNDO and Backspace in the main loop with a draft waiting: the draft goes, the newest kept
// edit is undone, and the screen no longer offers what belonged to the draft.
#include <gtest/gtest.h>

#include "audio/undo_store.h"
#include "display/redraw_screen.h"
#include "tests/display/panel_test_support.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

// A draft over window indices 20000 .. 29999 with every sample raised by `by`.
void setDraft(AppState& app, int by) {
    for (std::int32_t i = 0; i <= app.view.lengthSamples; ++i)
        app.windows.draftWindow[i] = static_cast<std::int16_t>(app.windows.sourceWindow[i] + (i >= 20000 && i <= 29999 ? by : 0));
    app.editDraft.exists = 1;
    app.editDraft.startIndex = 20000;
    app.editDraft.endIndex = 29999;
}

// The picture a frame showed, to look at with the canvas checks.
Canvas canvasOf(const ShownFrame& frame) {
    Canvas c;
    for (int y = 0; y < Canvas::kHeight; ++y)
        for (int x = 0; x < Canvas::kWidth; ++x)
            c.setPixel(x, y, frame.pixels[static_cast<std::size_t>(y) * Canvas::kWidth + static_cast<std::size_t>(x)]);
    return c;
}

void expectNoDraftOnScreen(const Canvas& screen) {
    EXPECT_TRUE(paneltest::showsCellText(screen, 12, 108, "SPEICHERN", 21, false));
    EXPECT_EQ(screen.getPixel(899, 378), 7);  // the right PLAY button is crossed out
}

TEST(KeepEdits, BackspaceDropsTheDraftAndUndoesTheKeptEdit) {
    LoopSession l;
    l.hold(LoopSession::kStart, 50, scan::Backspace);
    l.s.snapshotAt(LoopSession::kStart + 800);
    l.s.platform.schedule(TimelineEvent::type(LoopSession::kStart + 2000, "x"));  // answers the exit question
    std::vector<std::int16_t> original;
    l.run(LoopSession::kStart + 1000, [&](AppState& app) {
        original = app.workTrack.samples;
        setDraft(app, 100);
        commitDraft(app);
        setDraft(app, 200);
    });
    const AppState& app = l.app();
    EXPECT_EQ(app.workTrack.samples, original);
    EXPECT_EQ(app.undo.count, 0);
    EXPECT_EQ(app.editDraft.exists, 0);
    ASSERT_EQ(l.s.snapshots.size(), 1u);
    const Canvas screen = canvasOf(l.s.snapshots[0]);
    EXPECT_TRUE(paneltest::showsCellText(screen, 9, 108, "UNDO  0", 21, false));
    expectNoDraftOnScreen(screen);
    EXPECT_EQ(app.unsavedChanges, 1);  // undone is changed too
}

TEST(KeepEdits, UndoWithNothingToUndoStillTakesTheDraftOffTheScreen) {
    LoopSession l;
    l.click(LoopSession::kStart, 890, 67);
    l.run(LoopSession::kStart + 1000, [](AppState& app) {
        setDraft(app, 100);
        redrawScreen(app);  // the draft is on screen: SPEICHERN and the right PLAY active
        ASSERT_TRUE(paneltest::showsCellText(app.canvas, 12, 108, "SPEICHERN", 0, true));
    });
    ASSERT_EQ(l.s.exitCode, 0);
    EXPECT_EQ(l.app().editDraft.exists, 0);
    expectNoDraftOnScreen(l.app().canvas);
    EXPECT_EQ(l.app().unsavedChanges, 0);
}

TEST(KeepEdits, ClosingTheWindowDuringARefusedKeepEndsTheProgram) {
    // Nothing kept yet, so nothing unsaved: the close ends the program without a question.
    LoopSession l;
    l.s.platform.schedule(TimelineEvent::type(LoopSession::kStart, "\r"));
    l.s.platform.schedule(TimelineEvent::close(LoopSession::kStart + 3000));  // during the box
    l.run(LoopSession::kStart + 60000, [](AppState& app) {
        app.tempFolder += "/gone";
        setDraft(app, 100);
    });
    EXPECT_EQ(l.s.exitCode, 0);
    EXPECT_LT(l.s.endUs, (LoopSession::kStart + 4000) * 1000);
    EXPECT_EQ(l.app().undo.count, 0);
}

}  // namespace
}  // namespace melo::session
