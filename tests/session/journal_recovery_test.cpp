// The session journal inside whole sessions: the recovery question after loading with a journal
// of the loaded file, J keeping more edits than the undo ring holds, the close button on the
// question, and a journal folder on a full disc.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "audio/undo_store.h"
#include "display/text_decoration.h"
#include "platform/cp437.h"
#include "state/session_journal.h"
#include "tests/audio/scoped_mount.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

namespace fs = std::filesystem;
using namespace literals;

// Local time is UTC while a test of this file runs, so the times on the page are known.
class UtcZone {
public:
    UtcZone() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~UtcZone() {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> saved_;
};

// A loaded 30 s track, the journal folder in the session's own folder.
struct JournalSession : LoopSession {
    UtcZone utc;
    std::string stateHome = s.folder.file("state");
    std::string journals = stateHome + "/melodraxium";
    std::string track = s.musicFolder + "track.wav";

    JournalSession() { s.platform.setEnvironment("XDG_STATE_HOME", stateHome); }

    // Writes a journal of the track as a crashed run would have left it.
    std::string writeJournal(const std::vector<JournalEdit>& edits) {
        const auto id = identifyWorkFile(track);
        EXPECT_TRUE(id);
        std::vector<std::uint8_t> bytes = encodeJournalHeader({*id, 44100, 44100 * 30});
        for (const JournalEdit& e : edits) {
            const auto r = encodeEditRecord(e);
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        fs::create_directories(journals);
        const std::string path = journals + "/" + journalStem(track) + ".mdj";
        wavtest::writeBytes(path, bytes);
        return path;
    }
    std::vector<std::string> journalFiles() const {
        std::vector<std::string> names;
        if (fs::exists(journals))
            for (const auto& e : fs::directory_iterator(journals)) names.push_back(e.path().filename().string());
        return names;
    }
};

// 25 edits of 100 samples, 5000 samples apart, a minute apart from 12:00 on.
std::vector<JournalEdit> manyEdits() {
    std::vector<JournalEdit> edits;
    for (std::uint32_t k = 0; k < 25; ++k) {
        JournalEdit e{k + 1, HeadlessPlatform::kStartWallSeconds + 60 * k, 1, 170914,
                      static_cast<std::int32_t>(10000 + 5000 * k), {}};
        for (int i = 0; i < 100; ++i) e.samples.push_back(static_cast<std::int16_t>(1000 * k + i));
        edits.push_back(e);
    }
    return edits;
}

// Whether the frame shows `text` embossed at a text cell of the page face (colour 115).
bool showsPageText(const ShownFrame& frame, int row, int col, const std::string& text) {
    Canvas expected;
    const int x0 = 8 * col - 1, y0 = 8 * row - 1, x1 = 8 * (col + static_cast<int>(text.size())) + 1, y1 = 8 * row + 9;
    expected.fillBox(x0, y0, x1, y1, 115);
    drawEmbossedText(expected, row, col, text);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (frame.pixels[static_cast<std::size_t>(y) * Canvas::kWidth + static_cast<std::size_t>(x)] !=
                static_cast<std::uint8_t>(expected.getPixel(x, y)))
                return false;
    return true;
}

TEST(JournalRecovery, ThePageAsksAndJKeepsEveryEditKeepingWhatTheUndoRingHolds) {
    JournalSession j;
    const std::vector<JournalEdit> edits = manyEdits();
    const std::string journal = j.writeJournal(edits);
    j.s.snapshotAt(5800);
    j.s.platform.schedule(TimelineEvent::type(6000, "J"));
    j.s.runStartup();
    ASSERT_FALSE(j.s.exitCode);
    const AppState& app = j.app();

    // The page: frame 40, 55; text from row 9, column 9 on.
    ASSERT_EQ(j.s.snapshots.size(), 1u);
    const ShownFrame& page = j.s.snapshots[0];
    EXPECT_TRUE(showsPageText(page, 9, 9, "Ungespeicherte Bearbeitungen gefunden"));
    EXPECT_TRUE(showsPageText(page, 16, 9, "Anzahl der Bearbeitungen:  25"));
    EXPECT_TRUE(showsPageText(page, 18, 9, "Letzte Bearbeitung:  19.12.2026  12:24"));
    EXPECT_TRUE(showsPageText(page, 30, 9, "J = wiederherstellen,  N = verwerfen"));

    // Every edit is in the track; the ring holds the newest 20, the history all 25.
    for (const JournalEdit& e : edits)
        for (std::size_t i = 0; i < e.samples.size(); ++i)
            ASSERT_EQ(app.workTrack.samples[static_cast<std::size_t>(e.firstSample) + i], e.samples[i]);
    EXPECT_EQ(app.undo.count, 20);
    EXPECT_EQ(app.undo.historyCount, 25);
    EXPECT_EQ(app.unsavedChanges, 1);
    EXPECT_EQ(app.view.startSample, 1);
    EXPECT_TRUE(fs::exists(undoFilePath(app, 21)));
    // The journal goes on: it is this run's now, and holds nothing twice.
    EXPECT_EQ(app.journal.name, fs::path(journal).filename().string());
    EXPECT_EQ(app.journal.keptSequences.size(), 25u);
    const int fd = ::open(journal.c_str(), O_RDONLY);
    EXPECT_EQ(readJournal(fd).edits.size(), 25u);
    ::close(fd);
}

TEST(JournalRecovery, EveryEditCanBeUndoneOneByOneAfterwards) {
    JournalSession j;
    std::vector<JournalEdit> edits = manyEdits();
    edits.resize(2);
    edits[1].firstSample = edits[0].firstSample + 50;  // overlapping the first
    j.writeJournal(edits);
    j.s.platform.schedule(TimelineEvent::type(6000, "j"));
    std::vector<std::int16_t> recovered, afterUndo, afterSecondUndo;
    j.s.platform.schedule(TimelineEvent::type(20000, "x"));  // answers the exit question
    j.run(19000, [&](AppState& app) {
        recovered = app.workTrack.samples;
        undoLast(app);
        afterUndo = app.workTrack.samples;
        undoLast(app);
        afterSecondUndo = app.workTrack.samples;
    });
    const auto file = wavtest::readBytes(j.track);
    auto fileSample = [&](std::size_t n) {
        return static_cast<std::int16_t>(file[44 + 2 * (n - 1)] | file[45 + 2 * (n - 1)] << 8);
    };
    for (std::size_t n = 10000; n < 10150; ++n) {
        const std::size_t first = n - 10000, second = n - 10050;
        ASSERT_EQ(recovered[n], n < 10050 ? edits[0].samples[first] : edits[1].samples[second]) << n;
        ASSERT_EQ(afterUndo[n], n < 10100 ? edits[0].samples[first] : fileSample(n)) << n;
        ASSERT_EQ(afterSecondUndo[n], fileSample(n)) << n;
    }
    EXPECT_EQ(j.app().journal.keptSequences.size(), 0u);
    EXPECT_EQ(j.app().undo.count, 0);
}

TEST(JournalRecovery, TheCloseButtonOnThePageEndsAndKeepsTheJournal) {
    JournalSession j;
    const std::string journal = j.writeJournal(manyEdits());
    const auto before = wavtest::readBytes(journal);
    j.s.platform.schedule(TimelineEvent::close(6000));
    j.s.runStartup();
    EXPECT_EQ(j.s.exitCode, 0);
    EXPECT_EQ(wavtest::readBytes(journal), before);
}

TEST(JournalRecovery, AJournalWhoseEditsWereAllUndoneIsRemovedWithoutAsking) {
    JournalSession j;
    const std::string journal = j.writeJournal(manyEdits());
    {
        std::vector<std::uint8_t> bytes = wavtest::readBytes(journal);
        for (std::uint32_t k = 25; k >= 1; --k) {
            const auto r = encodeUndoRecord(51 - k, HeadlessPlatform::kStartWallSeconds, k);
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        wavtest::writeBytes(journal, bytes);
    }
    j.s.runStartup();
    EXPECT_FALSE(j.s.exitCode);
    EXPECT_TRUE(j.journalFiles().empty());
    EXPECT_EQ(j.app().undo.count, 0);
}

TEST(JournalRecovery, AFullDiscForTheJournalIsReportedOnceAndTheEditsAreKept) {
    JournalSession j;
    wavtest::ScopedTmpfs disc(j.stateHome, wavtest::ScopedTmpfs::Kind::Full);
    if (!disc.ready()) GTEST_SKIP() << disc.reason();
    j.s.snapshotAt(LoopSession::kStart + 3000);
    j.s.snapshotAt(LoopSession::kStart + 15000);
    j.s.platform.schedule(TimelineEvent::type(LoopSession::kStart + 40000, "x"));  // the exit question
    j.run(LoopSession::kStart + 39000, [&](AppState& app) {
        for (int by : {100, 200}) {
            for (std::int32_t i = 0; i <= app.view.lengthSamples; ++i)
                app.windows.draftWindow[i] =
                    static_cast<std::int16_t>(app.windows.sourceWindow[i] + (i >= 20000 && i <= 29999 ? by : 0));
            app.editDraft.exists = 1;
            app.editDraft.startIndex = 20000;
            app.editDraft.endIndex = 29999;
            commitDraft(app);
        }
    });
    const std::string lines[] = {"Wiederherstellung nach Absturz ist aus: das Journal ist nicht schreibbar."_cp437,
                                 "Im Ordner des Journals ist kein Platz mehr frei."_cp437,
                                 "Die Bearbeitung bleibt behalten. Das Journal geht wieder an, wenn Platz ist."_cp437};
    ASSERT_EQ(j.s.snapshots.size(), 2u);
    EXPECT_TRUE(showsMessageBox(j.s.snapshots[0], lines[0], lines[1], lines[2]));
    // The second commit, after the 12 s of the first message, asks nothing.
    EXPECT_FALSE(showsMessageBox(j.s.snapshots[1], lines[0], lines[1], lines[2]));
    const AppState& app = j.app();
    EXPECT_EQ(app.undo.count, 2);
    EXPECT_EQ(app.journal.waiting.size(), 2u);  // both wait for room
}

}  // namespace
}  // namespace melo::session
