// F1 help pages and the information page in the running main loop: a page stays while F1 is
// held, the next key or click closes it and does nothing else, a topic without a page swallows
// nothing, and the information page survives the click that opened it.
#include <gtest/gtest.h>

#include "audio/undo_store.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

struct Loop : LoopSession {
    using LoopSession::LoopSession;
    void run(std::int64_t closeAt, const std::function<void(AppState&)>& prepare = {}) {
        LoopSession::run(closeAt, prepare);
        ASSERT_EQ(s.exitCode, 0);
    }
    void pointerAt(std::int64_t ms, int x, int y) { s.platform.schedule(TimelineEvent::pointerMove(ms, x, y)); }
    int pixel(std::size_t snapshot, int x, int y) const {
        return s.snapshots.at(snapshot).pixels[static_cast<std::size_t>(y) * Canvas::kWidth + static_cast<std::size_t>(x)];
    }
    // Whether the snapshot shows the outline k = 5 (colour 100) of a page frame on both sides
    // at the frame's top row + 3.
    bool showsFrame(std::size_t snapshot, int x0, int y0, int w) const {
        return pixel(snapshot, x0 - 5, y0 + 3) == 100 && pixel(snapshot, x0 + w + 5, y0 + 3) == 100;
    }
};

TEST(ContextHelp, F1ReleasedKeepsThePageAndTheNextKeyClosesIt) {
    Loop l;
    l.pointerAt(Loop::kStart - 500, 400, 300);  // the note view
    l.hold(Loop::kStart, 1000, scan::F1);
    l.s.snapshotAt(Loop::kStart + 500);   // F1 held
    l.s.snapshotAt(Loop::kStart + 2000);  // F1 released a second ago
    l.hold(Loop::kStart + 2500, 100, scan::Right);
    l.s.snapshotAt(Loop::kStart + 3500);
    l.run(Loop::kStart + 4000);
    ASSERT_EQ(l.s.snapshots.size(), 3u);
    EXPECT_TRUE(l.showsFrame(0, 40, 55, 710)) << "the page of the note view";
    EXPECT_TRUE(l.showsFrame(1, 40, 55, 710)) << "the page stays after F1 is released";
    EXPECT_FALSE(l.showsFrame(2, 40, 55, 710)) << "the key closed it";
    EXPECT_EQ(l.app().view.startSample, 1) << "and did not step the window";
}

// A draft over window indices 20000 .. 29999 with every sample raised by `by`.
void setDraft(AppState& app, int by) {
    for (std::int32_t i = 0; i <= app.view.lengthSamples; ++i)
        app.windows.draftWindow[i] = static_cast<std::int16_t>(app.windows.sourceWindow[i] + (i >= 20000 && i <= 29999 ? by : 0));
    app.editDraft.exists = 1;
    app.editDraft.startIndex = 20000;
    app.editDraft.endIndex = 29999;
}

TEST(ContextHelp, TheKeyOrClickThatClosesAPageDoesNothingElse) {
    // One kept edit and a waiting draft: every closing key or click that would act on the main
    // screen would change the draft, the UNDO count, the files or the audition.
    struct Page { const char* name; int x, y; int x0, y0, w; };
    const Page shift{"SHIFT", 890, 170, 90, 85, 690}, undo{"UNDO", 890, 67, 190, 55, 560},
        speichern{"SPEICHERN", 890, 91, 140, 85, 655}, save{"SAVE", 890, 123, 145, 95, 645},
        playWork{"PLAY", 868, 394, 110, 300, 630}, playDraft{"PLAY BEARBEITUNG", 915, 394, 130, 300, 630};
    struct Case { Page page; int key; };  // key 0: a click on the page's own element
    const Case cases[] = {
        {shift, scan::Enter}, {shift, scan::Backspace}, {shift, scan::Esc}, {shift, scan::Space},
        {undo, scan::Backspace}, {speichern, scan::Enter}, {playWork, scan::Space},
        {shift, 0}, {undo, 0}, {speichern, 0}, {save, 0}, {playWork, 0}, {playDraft, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.page.name) + (k.key ? " closed by key " + std::to_string(k.key) : " closed by a click"));
        Loop l;
        l.pointerAt(Loop::kStart - 500, k.page.x, k.page.y);
        l.hold(Loop::kStart, 400, scan::F1);
        l.s.snapshotAt(Loop::kStart + 1000);
        if (k.key != 0)
            l.hold(Loop::kStart + 1500, 150, k.key);  // held as long as a quick press
        else
            l.click(Loop::kStart + 1500, k.page.x, k.page.y, kLeftButton, 150);
        l.s.snapshotAt(Loop::kStart + 2500);
        l.s.platform.schedule(TimelineEvent::type(Loop::kStart + 5000, "x"));  // answers the exit question
        std::size_t dialogs = 0;
        std::vector<std::int16_t> kept;
        l.run(Loop::kStart + 4000, [&](AppState& app) {
            setDraft(app, 100);
            commitDraft(app);
            setDraft(app, 200);
            kept = app.workTrack.samples;
            dialogs = l.s.platform.dialogRequests().size();
        });
        const AppState& app = l.app();
        ASSERT_EQ(l.s.snapshots.size(), 2u);
        EXPECT_TRUE(l.showsFrame(0, k.page.x0, k.page.y0, k.page.w)) << "the page was up";
        EXPECT_FALSE(l.showsFrame(1, k.page.x0, k.page.y0, k.page.w)) << "and was closed";
        EXPECT_EQ(app.editDraft.exists, 1) << "the draft waits";
        EXPECT_EQ(app.undo.count, 1);
        EXPECT_TRUE(app.workTrack.samples == kept) << "the track is as it was";
        EXPECT_EQ(app.unsavedChanges, 1) << "nothing was saved";
        EXPECT_EQ(l.s.platform.dialogRequests().size(), dialogs) << "no save dialog";
        EXPECT_TRUE(l.s.platform.playedFiles().empty()) << "nothing was auditioned";
        EXPECT_EQ(app.settings.tool, EditTool::Tune) << "no tool was chosen";
    }
}

TEST(ContextHelp, F1OverASwitchWithoutAPageChangesNothingAndSwallowsNothing) {
    Loop l;
    l.pointerAt(Loop::kStart - 500, 866, 307);  // TOL: no page
    l.s.snapshotAt(Loop::kStart - 100);
    l.hold(Loop::kStart, 600, scan::F1);
    l.s.snapshotAt(Loop::kStart + 400);           // F1 held
    l.s.keyAt(Loop::kStart + 1000, scan::Space);  // the next key acts as usual
    l.run(Loop::kStart + 8000);
    ASSERT_EQ(l.s.snapshots.size(), 2u);
    EXPECT_EQ(l.s.snapshots[0].pixels, l.s.snapshots[1].pixels) << "nothing is drawn while F1 is held";
    EXPECT_EQ(l.s.platform.playedFiles().size(), 1u) << "Space after F1 plays";
    EXPECT_FALSE(l.app().settings.tol);
}

TEST(ContextHelp, TheInformationPageStaysAfterTheClickThatOpenedIt) {
    Loop l;
    l.click(Loop::kStart, 870, 20, kLeftButton, 300);  // INFO, held a while
    l.s.snapshotAt(Loop::kStart + 1000);
    l.click(Loop::kStart + 1500, 870, 20);  // again: closes it, does not open it anew
    l.s.snapshotAt(Loop::kStart + 2500);
    l.run(Loop::kStart + 3000);
    ASSERT_EQ(l.s.snapshots.size(), 2u);
    EXPECT_TRUE(l.showsFrame(0, 40, 55, 710));
    EXPECT_EQ(l.pixel(0, 400, 55 + 510 + 5), 100) << "the bottom of the information page";
    EXPECT_FALSE(l.showsFrame(1, 40, 55, 710));
}

TEST(ContextHelp, AClosePressedWhileAPageIsUpIsActedOnWhenThePageCloses) {
    // Nothing unsaved: the close ends the program once the page is gone, long before the
    // session's own close.
    Loop l;
    l.pointerAt(Loop::kStart - 500, 400, 300);  // the note view
    l.hold(Loop::kStart, 1000, scan::F1);
    l.s.platform.schedule(TimelineEvent::close(Loop::kStart + 300));  // while F1 holds the page
    l.s.keyAt(Loop::kStart + 2000, scan::Space);                       // closes the page
    l.run(Loop::kStart + 20000);
    EXPECT_LT(l.s.endUs, (Loop::kStart + 5000) * 1000);
    EXPECT_TRUE(l.s.platform.playedFiles().empty()) << "the program ended before Space could play";
}

}  // namespace
}  // namespace melo::session

namespace melo::session {
namespace {

// In Stimme, F1 over KORREKTUR shows the KLANG page (frame 90, 135, 690 wide) instead of its own
// (90, 75, 680 wide); in Band its own.
TEST(ContextHelp, F1OverKorrekturShowsTheKlangPageInStimme) {
    for (const bool stimme : {false, true}) {
        SCOPED_TRACE(stimme);
        Loop l;
        l.pointerAt(Loop::kStart - 500, 890, 284);  // KORREKTUR
        l.hold(Loop::kStart, 1000, scan::F1);
        l.s.snapshotAt(Loop::kStart + 500);
        if (stimme) l.s.commandLineKlang = "stimme";
        l.run(Loop::kStart + 3000);
        ASSERT_EQ(l.s.snapshots.size(), 1u);
        EXPECT_EQ(l.showsFrame(0, 90, 135, 690), stimme);
        EXPECT_EQ(l.showsFrame(0, 90, 75, 680), !stimme);
    }
}

}  // namespace
}  // namespace melo::session
