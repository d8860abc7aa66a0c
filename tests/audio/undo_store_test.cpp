// Keeping drafts and undoing them: the slot files, the ring of slots, the history of committed
// stretches and what both tracks hold afterwards; the failures of writing and reading slots.
#include "audio/undo_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <fstream>

#include "analysis/detection_filter.h"
#include "analysis/filtering_pass.h"
#include "display/redraw_screen.h"
#include "platform/cp437.h"
#include "state/app_state.h"
#include "state/temp_files.h"
#include "tests/analysis/loaded_track.h"
#include "tests/audio/scoped_mount.h"
#include "tests/audio/tone_support.h"
#include "tests/audio/wav_test_files.h"
#include "tests/display/panel_test_support.h"
#include "tests/session/session_support.h"

namespace melo {
namespace {

using namespace literals;
namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr long kCount = 441000;       // 10 s of 220 Hz
constexpr std::int32_t kStart = 100001;  // the view starts here, so window and track indices differ

class UndoStoreTest : public ::testing::Test {
protected:
    HeadlessPlatform platform;
    AppState app{platform};
    wavtest::TempFolder folder;

    void SetUp() override {
        app.tempFolder = folder.file("tmp");
        fs::create_directories(app.tempFolder);
        test::loadTrack(app, kRate, kCount, [](long k) { return tone::sine(220, k, kRate); });
        // A filtered copy that agrees with the work track everywhere it is ever filtered.
        refilterTrackStretch(app, 1, kCount);
        app.view.startSample = kStart;
        redrawScreen(app);  // fills the window buffers
    }

    std::int32_t n() const { return app.detectionKernel.halfLength; }

    // A draft over window indices a .. b: a tone of `hz` in place of the stretch.
    void draft(std::int32_t a, std::int32_t b, double hz) {
        for (std::int32_t i = 0; i <= app.view.lengthSamples; ++i)
            app.windows.draftWindow[i] = a <= i && i <= b ? tone::sine(hz, i, kRate, 8000) : app.windows.sourceWindow[i];
        app.editDraft.exists = 1;
        app.editDraft.startIndex = a;
        app.editDraft.endIndex = b;
        app.editDraft.lineEnd = 77;
    }
    void commit(std::int32_t a, std::int32_t b, double hz) {
        draft(a, b, hz);
        commitDraft(app);
    }

    struct Tracks {
        std::vector<std::int16_t> work, filtered;
        bool operator==(const Tracks&) const = default;
    };
    Tracks tracks() const {
        Tracks t{app.workTrack.samples, {}};
        for (long k = -500; k <= kCount + 500; ++k) t.filtered.push_back(app.filteredTrack.samples[k]);
        return t;
    }
    double hzAt(std::int32_t first, std::int32_t last) const {
        return tone::measuredHz({app.workTrack.samples.data() + first, static_cast<std::size_t>(last - first + 1)}, kRate);
    }
    bool slotExists(int slot) const { return fs::exists(undoFilePath(app, slot)); }
    // Past the start-up grace period, with the pointer over the window.
    void pointerShapesTakeEffect() {
        app.startTime = platform.clock() - 10.0;
        platform.schedule(TimelineEvent::pointerMove(platform.elapsedUs() / 1000 + 1, 400, 300));
        platform.sleepMs(2);
    }

    // The frame shown `ms` from now (inside the wait of a message box).
    std::vector<ShownFrame> shown;
    std::vector<SystemCursor> pointersShown;  // the pointer at each of those frames
    void snapshotIn(std::int64_t ms) {
        platform.setSnapshotHandler([this](const std::string&, const ShownFrame& f) {
            shown.push_back(f);
            pointersShown.push_back(platform.cursor());
        });
        platform.schedule(TimelineEvent::snapshot(platform.elapsedUs() / 1000 + ms, "box"));
    }
};

TEST_F(UndoStoreTest, CommitCommitUndoUndoBringsBothTracksBack) {
    const Tracks original = tracks();
    commit(10000, 19999, 330);
    EXPECT_EQ(app.editDraft.exists, 0);
    EXPECT_EQ(app.editDraft.lineEnd, 0);
    EXPECT_EQ(app.unsavedChanges, 1);
    EXPECT_EQ(app.undo.count, 1);
    EXPECT_EQ(app.undo.currentSlot, 1);
    EXPECT_EQ(app.undo.slotStart[1], kStart + 10000);
    EXPECT_EQ(app.undo.slotLength[1], 10000);
    EXPECT_NEAR(hzAt(kStart + 10000, kStart + 19999), 330, 1);
    EXPECT_NEAR(hzAt(kStart + 20000, kStart + 40000), 220, 1);
    EXPECT_EQ(fs::file_size(undoFilePath(app, 1)), 40000u);
    const Tracks afterFirst = tracks();

    commit(40000, 49999, 440);
    EXPECT_EQ(app.undo.count, 2);
    EXPECT_NEAR(hzAt(kStart + 40000, kStart + 49999), 440, 1);
    EXPECT_NEAR(hzAt(kStart + 10000, kStart + 19999), 330, 1);

    app.unsavedChanges = 0;  // as after a SAVE: an undo changes the track again
    undoLast(app);
    EXPECT_EQ(app.unsavedChanges, 1);
    EXPECT_EQ(app.undo.count, 1);
    EXPECT_FALSE(slotExists(2));
    EXPECT_TRUE(tracks() == afterFirst);

    undoLast(app);
    EXPECT_EQ(app.undo.count, 0);
    EXPECT_EQ(app.undo.historyCount, 0);
    EXPECT_FALSE(slotExists(1));
    EXPECT_TRUE(tracks() == original);
    EXPECT_NEAR(hzAt(kStart + 10000, kStart + 49999), 220, 1);

    // Nothing left: an UNDO only waits its 10 ms.
    const std::int64_t before = platform.elapsedUs();
    undoLast(app);
    EXPECT_GE(platform.elapsedUs() - before, 10000);
    EXPECT_LT(platform.elapsedUs() - before, 11000);
    EXPECT_EQ(app.undo.count, 0);
    EXPECT_TRUE(tracks() == original);
}

TEST_F(UndoStoreTest, TheRingKeepsOneStepLessThanItHasSlots) {
    struct Case { std::int16_t maxEntries; const char* label; };
    for (const Case& c : {Case{21, "UNDO 20"}, Case{10, "UNDO  9"}}) {
        SCOPED_TRACE(c.maxEntries);
        SetUp();
        app.undo = UndoStore{};
        app.undo.maxEntries = c.maxEntries;
        const int commits = c.maxEntries + 4;
        Tracks afterFifth;
        for (int k = 1; k <= commits; ++k) {
            // Overlapping stretches, each with a tone of its own.
            commit(1000 + 700 * k, 2999 + 700 * k, 200 + 10 * k);
            EXPECT_EQ(app.undo.count, std::min(k, c.maxEntries - 1));
            if (k == 5) afterFifth = tracks();
        }
        EXPECT_EQ(app.undo.currentSlot, 4);  // wrapped round to the 4th slot
        EXPECT_TRUE(paneltest::showsCellText(app.canvas, 9, 108, c.label, 0, true));
        for (int k = 0; k < c.maxEntries - 1; ++k) undoLast(app);
        EXPECT_EQ(app.undo.count, 0);
        EXPECT_TRUE(tracks() == afterFifth);
        undoLast(app);
        EXPECT_TRUE(tracks() == afterFifth);
        EXPECT_TRUE(paneltest::showsCellText(app.canvas, 9, 108, "UNDO  0", 21, false));
    }
}

TEST_F(UndoStoreTest, UndoOfAnOverlappingCommitRestoresTheLaterStretchOnly) {
    commit(10000, 20000, 330);
    const Tracks afterFirst = tracks();
    commit(15000, 25000, 440);
    EXPECT_NEAR(hzAt(kStart + 15000, kStart + 25000), 440, 1);
    undoLast(app);
    EXPECT_TRUE(tracks() == afterFirst);
    EXPECT_NEAR(hzAt(kStart + 15000, kStart + 20000), 330, 1);  // the overlap holds the first edit
    EXPECT_NEAR(hzAt(kStart + 20001, kStart + 25000), 220, 1);
    EXPECT_EQ(app.undo.count, 1);
    EXPECT_EQ(app.undo.historyCount, 1);
}

TEST_F(UndoStoreTest, TheHistoryKeeps2001EntriesAndReplacesTheLast) {
    app.view.lengthSamples = 2000;  // a short window keeps 2002 commits quick
    redrawScreen(app);
    for (int k = 1; k <= 2002; ++k) commit(800 + k % 100, 1000 + k % 100, 300);
    EXPECT_EQ(app.undo.historyCount, 2001);
    EXPECT_EQ(app.undo.historyStart[2000], kStart + 800 + 2000 % 100);
    EXPECT_EQ(app.undo.historyStart[2001], kStart + 800 + 2002 % 100);
    EXPECT_EQ(app.undo.historyEnd[2001], kStart + 1000 + 2002 % 100);
    EXPECT_EQ(app.undo.count, 20);
}

TEST_F(UndoStoreTest, TheWaveformIsColouredInsideCommittedStretchesOnly) {
    // Window index i is drawn at x = 26 + 774 i / 68355: the stretch 10000 .. 19999 covers
    // x 139 .. 252.
    ASSERT_EQ(app.view.lengthSamples, 68355);
    const auto committedColour = [&](int x1, int x2) { return paneltest::countColour(app.canvas, x1, 41, x2, 677, 25); };
    EXPECT_EQ(committedColour(141, 250), 0);
    commit(10000, 19999, 330);
    EXPECT_GT(committedColour(141, 250), 100);
    EXPECT_EQ(committedColour(27, 137), 0);
    EXPECT_EQ(committedColour(255, 799), 0);
    undoLast(app);
    EXPECT_EQ(committedColour(27, 799), 0);
}

TEST_F(UndoStoreTest, SlotFilesHoldBothRunsAndNothingStaleBehind) {
    // A longer file of an earlier run is in the way of slot 1.
    const std::string path = undoFilePath(app, 1);
    wavtest::writeBytes(path, std::vector<std::uint8_t>(100000, 0x7F));
    std::vector<std::uint8_t> expected;
    for (const auto* buffer : {&app.windows.sourceWindow, &app.windows.filteredWindow})
        for (std::int32_t i = 5000; i <= 5999; ++i) {
            const auto v = static_cast<std::uint16_t>((*buffer)[i]);
            expected.push_back(static_cast<std::uint8_t>(v & 0xFF));
            expected.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    const Tracks original = tracks();
    commit(5000, 5999, 330);
    EXPECT_EQ(wavtest::readBytes(path), expected);
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    undoLast(app);
    EXPECT_TRUE(tracks() == original);
}

TEST_F(UndoStoreTest, SlotNamesCarryTheSuffixOfASecondCopy) {
    EXPECT_EQ(undoFilePath(app, 7), app.tempFolder + "/MELODRAXIUM-UNDO--V13--7.BUF");
    app.tempNameSuffix = "-4242";
    EXPECT_EQ(undoFilePath(app, 7), app.tempFolder + "/MELODRAXIUM-UNDO--V13--7-4242.BUF");
    commit(5000, 5999, 330);
    EXPECT_TRUE(fs::exists(app.tempFolder + "/MELODRAXIUM-UNDO--V13--1-4242.BUF"));
    EXPECT_FALSE(fs::exists(app.tempFolder + "/MELODRAXIUM-UNDO--V13--1.BUF"));
}

// A cleaner removes the private folder while the program runs, and a second copy starts. The
// first copy takes the lock again when it makes the folder again (or, when the second copy
// made it first, takes names of its own), and its UNDO never restores the other copy's audio.
TEST_F(UndoStoreTest, ACleanedTemporaryFolderIsClaimedAgainSoTwoCopiesKeepApart) {
    for (const bool otherFirst : {false, true}) {
        SCOPED_TRACE(otherFirst ? "the other copy makes the folder again" : "this copy makes the folder again");
        SetUp();
        app.undo = UndoStore{};
        const std::string base = folder.file(otherFirst ? "temp-a" : "temp-b");
        fs::create_directories(base);
        app.tempFolder = makePrivateTempFolder(base).path;
        ASSERT_FALSE(app.tempFolder.empty());
        claimTempFolder(app);
        ASSERT_EQ(app.tempNameSuffix, "");

        commit(5000, 5999, 330);
        fs::remove_all(app.tempFolder);

        AppState other(platform);
        // The other copy's slots, of the sizes this copy's slots have.
        const std::vector<std::uint8_t> otherSlot1(4 * 1000, 0x33), otherSlot2(4 * 2000, 0x44);
        const auto otherStarts = [&] {
            other.tempFolder = makePrivateTempFolder(base).path;
            ASSERT_EQ(other.tempFolder, app.tempFolder);
            claimTempFolder(other);
            ASSERT_TRUE(writeTempFile(undoFilePath(other, 1), otherSlot1));
            ASSERT_TRUE(writeTempFile(undoFilePath(other, 2), otherSlot2));
        };
        if (otherFirst) otherStarts();
        commit(20000, 21999, 440);
        ASSERT_EQ(app.undo.count, 2);
        if (!otherFirst) otherStarts();

        EXPECT_NE(app.tempNameSuffix, other.tempNameSuffix);
        EXPECT_EQ(otherFirst ? app.tempNameSuffix : other.tempNameSuffix, "-" + std::to_string(::getpid()));
        EXPECT_EQ(wavtest::readBytes(undoFilePath(other, 1)), otherSlot1);
        EXPECT_EQ(wavtest::readBytes(undoFilePath(other, 2)), otherSlot2);

        undoLast(app);  // the second edit, from the slot written after the cleaning
        EXPECT_NEAR(hzAt(kStart + 20000, kStart + 21999), 220, 2);
        const Tracks afterUndo = tracks();
        shown.clear();
        snapshotIn(3000);
        undoLast(app);  // the first edit's slot went with the folder
        EXPECT_TRUE(tracks() == afterUndo);
        EXPECT_NEAR(hzAt(kStart + 5000, kStart + 5999), 330, 2);
        EXPECT_EQ(app.undo.count, 0);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(session::showsMessageBox(shown[0],
                                             "UNDO nicht möglich: die UNDO-Datei fehlt oder ist unvollständig."_cp437,
                                             fs::path(undoFilePath(app, 1)).filename().string(),
                                             "Die Spur bleibt unverändert."_cp437));
        EXPECT_EQ(wavtest::readBytes(undoFilePath(other, 1)), otherSlot1);
    }
}

// A commit whose slot cannot be written keeps the draft and changes nothing.
class RefusedCommit : public UndoStoreTest {
protected:
    void expectRefused(const Tracks& before, const std::string& reason) {
        pointerShapesTakeEffect();
        snapshotIn(3000);
        commit(5000, 5999, 330);
        EXPECT_EQ(app.editDraft.exists, 1);
        EXPECT_EQ(app.editDraft.startIndex, 5000);
        EXPECT_TRUE(tracks() == before);
        EXPECT_EQ(app.undo.count, 0);
        EXPECT_EQ(app.undo.currentSlot, 0);
        EXPECT_EQ(app.undo.historyCount, 0);
        EXPECT_EQ(app.unsavedChanges, 0);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(session::showsMessageBox(
            shown[0], "SPEICHERN nicht möglich: die UNDO-Datei kann nicht geschrieben werden."_cp437,
            toCp437(reason), "Die Bearbeitung bleibt erhalten und kann erneut gespeichert werden."_cp437));
        // The box waits for the user: the program is not busy.
        EXPECT_EQ(pointersShown[0], SystemCursor::Arrow);
        EXPECT_EQ(platform.cursor(), SystemCursor::Arrow);
    }
};

TEST_F(RefusedCommit, AMissingTemporaryFolderKeepsTheDraft) {
    fs::remove_all(app.tempFolder);
    expectRefused(tracks(), "Der temporäre Ordner fehlt.");
    // Once the folder is back the same draft can be kept.
    fs::create_directories(app.tempFolder);
    commitDraft(app);
    EXPECT_EQ(app.undo.count, 1);
    EXPECT_NEAR(hzAt(kStart + 5000, kStart + 5999), 330, 2);
}

TEST_F(RefusedCommit, AFullTemporaryFolderKeepsTheDraft) {
    wavtest::ScopedTmpfs disc(app.tempFolder, wavtest::ScopedTmpfs::Kind::Full);
    SKIP_WITHOUT_MOUNT(disc);
    expectRefused(tracks(), "Im temporären Ordner ist kein Platz mehr frei.");
    EXPECT_FALSE(slotExists(1));  // no partial slot left taking space
}

TEST_F(RefusedCommit, AReadOnlyTemporaryFolderKeepsTheDraft) {
    wavtest::ScopedTmpfs disc(app.tempFolder, wavtest::ScopedTmpfs::Kind::ReadOnly);
    SKIP_WITHOUT_MOUNT(disc);
    expectRefused(tracks(), "In den temporären Ordner darf nicht geschrieben werden.");
}

TEST_F(UndoStoreTest, ALinkPlantedUnderTheSlotNameIsNotWrittenThrough) {
    const std::string elsewhere = folder.file("victim");
    wavtest::writeBytes(elsewhere, {1, 2, 3});
    fs::create_symlink(elsewhere, undoFilePath(app, 1));
    commit(5000, 5999, 330);
    EXPECT_EQ(app.undo.count, 1);
    EXPECT_EQ(wavtest::readBytes(elsewhere), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(undoFilePath(app, 1))));
    // A link planted after the commit is not read through either.
    fs::remove(undoFilePath(app, 1));
    fs::create_symlink(elsewhere, undoFilePath(app, 1));
    const Tracks edited = tracks();
    undoLast(app);
    EXPECT_TRUE(tracks() == edited);
    EXPECT_EQ(app.undo.count, 0);
    EXPECT_EQ(wavtest::readBytes(elsewhere), (std::vector<std::uint8_t>{1, 2, 3}));
}

// A slot that cannot be read, or whose file is no longer the one its commit wrote, restores
// nothing and is reported; its step is used up, so the next UNDO reaches the older edit.
TEST_F(UndoStoreTest, ASlotThatCannotBeReadIsReportedAndTheNextUndoGoesOn) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> spoil;
    };
    const auto sameSizeAnew = [](const std::string& path) {
        // Another file under the slot's name, as a second copy writes it: same size, own audio.
        fs::remove(path);
        wavtest::writeBytes(path, std::vector<std::uint8_t>(4 * 2000, 0x33));
    };
    for (const Case& c : {Case{"deleted", [](const std::string& path) { fs::remove(path); }},
                          Case{"short", [](const std::string& path) { fs::resize_file(path, 4 * 2000 - 2); }},
                          Case{"longer", [](const std::string& path) {
                                   std::ofstream(path, std::ios::binary | std::ios::app) << std::string(5000, '\x55');
                               }},
                          Case{"made anew", sameSizeAnew}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        app.undo = UndoStore{};
        const Tracks original = tracks();
        commit(5000, 5999, 330);
        commit(20000, 21999, 440);
        const Tracks edited = tracks();
        const std::string path = undoFilePath(app, 2);
        c.spoil(path);
        const bool present = fs::exists(path);
        const auto bytesLeft = present ? wavtest::readBytes(path) : std::vector<std::uint8_t>{};
        shown.clear();
        pointersShown.clear();
        pointerShapesTakeEffect();
        snapshotIn(3000);
        app.unsavedChanges = 0;
        undoLast(app);
        EXPECT_TRUE(tracks() == edited);
        EXPECT_EQ(app.unsavedChanges, 0) << "the track did not change";
        EXPECT_EQ(app.undo.count, 1);
        EXPECT_EQ(app.undo.currentSlot, 1);
        EXPECT_EQ(app.undo.historyCount, 1);
        EXPECT_TRUE(paneltest::showsCellText(app.canvas, 9, 108, "UNDO  1", 0, true));
        ASSERT_EQ(fs::exists(path), present);
        if (present) {
            EXPECT_EQ(wavtest::readBytes(path), bytesLeft) << "a file that is not the slot's is left alone";
        }
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(session::showsMessageBox(shown[0],
                                             "UNDO nicht möglich: die UNDO-Datei fehlt oder ist unvollständig."_cp437,
                                             "MELODRAXIUM-UNDO--V13--2.BUF", "Die Spur bleibt unverändert."_cp437));
        EXPECT_EQ(pointersShown[0], SystemCursor::Arrow);
        EXPECT_EQ(platform.cursor(), SystemCursor::Arrow);

        // The next UNDO takes back the first edit; the second stays in the track.
        undoLast(app);
        EXPECT_EQ(shown.size(), 1u) << "no second box";
        EXPECT_EQ(app.undo.count, 0);
        EXPECT_EQ(app.undo.historyCount, 0);
        EXPECT_EQ(app.unsavedChanges, 1);
        EXPECT_FALSE(slotExists(1));
        EXPECT_NEAR(hzAt(kStart + 5000, kStart + 5999), 220, 2);
        EXPECT_NEAR(hzAt(kStart + 20000, kStart + 21999), 440, 2);
        Tracks expected = original;
        for (std::int32_t k = kStart + 20000; k <= kStart + 21999; ++k)
            expected.work[static_cast<std::size_t>(k)] = edited.work[static_cast<std::size_t>(k)];
        EXPECT_TRUE(tracks().work == expected.work);
    }
}

TEST_F(UndoStoreTest, UndoFiltersTheSurroundingsWithTheCurrentKernel) {
    const std::int32_t a = 20000, b = 22999, p = kStart + a;
    commit(a, b, 330);
    app.settings.detectionFilter = DetectionFilter::Frau;  // since the commit
    designDetectionKernel(app);
    undoLast(app);
    const float* c = app.detectionKernel.coefficients.data();
    for (long j = p - n(); j <= p + (b - a) + n(); ++j)
        ASSERT_EQ(app.filteredTrack.samples[j], filterSampleReference(app.workTrack.samples.data() + j, c, n())) << j;
}

}  // namespace
}  // namespace melo
