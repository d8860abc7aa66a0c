// F1 help pages and the information page in the running main loop: a page stays while F1 is
// held, the next key or click closes it and still acts, a topic without a page swallows
// nothing, and the information page survives the click that opened it.
#include <gtest/gtest.h>

#include "tests/session/session_support.h"

namespace melo::session {
namespace {

struct Loop : LoopSession {
    using LoopSession::LoopSession;
    void run(std::int64_t closeAt) {
        LoopSession::run(closeAt);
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

constexpr std::int32_t kStep = 71784;  // 0.42 of the window

TEST(ContextHelp, F1KeepsThePageAndTheNextKeyClosesItAndActs) {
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
    EXPECT_EQ(l.app().view.startSample, 1 + kStep) << "and the key stepped the window";
}

TEST(ContextHelp, ATypedKeyThatClosesAPageIsNotLost) {
    Loop l;
    l.pointerAt(Loop::kStart - 500, 890, 170);  // SHIFT
    l.hold(Loop::kStart, 400, scan::F1);
    l.s.snapshotAt(Loop::kStart + 1000);
    l.s.keyAt(Loop::kStart + 1500, scan::Space);  // closes the page, then plays
    l.run(Loop::kStart + 8000);
    EXPECT_TRUE(l.showsFrame(0, 90, 85, 690)) << "the SHIFT page";
    EXPECT_EQ(l.s.platform.playedFiles().size(), 1u);
    EXPECT_EQ(l.app().settings.tool, EditTool::Tune) << "F1 over the button does not click it";
}

TEST(ContextHelp, AClickThatClosesAPageActsAsAClick) {
    Loop l;
    l.pointerAt(Loop::kStart - 500, 890, 170);  // SHIFT
    l.hold(Loop::kStart, 400, scan::F1);
    l.click(Loop::kStart + 1500, 866, 307);  // a short click on TOL
    l.s.snapshotAt(Loop::kStart + 2500);
    l.run(Loop::kStart + 3000);
    EXPECT_TRUE(l.app().settings.tol);
    EXPECT_FALSE(l.showsFrame(0, 90, 85, 690));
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
