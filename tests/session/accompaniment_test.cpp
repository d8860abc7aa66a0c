// The accompaniment offered at start-up: every refusal with its message and wait, the
// warnings, and what stays loaded.
#include <gtest/gtest.h>

#include <functional>

#include "audio/accompaniment.h"
#include "platform/cp437.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

using namespace literals;

constexpr double kMs = 1000.0;  // microseconds per millisecond

// A 9-second work file, loaded at about 3 s; the accompaniment question answered at 5 s.
struct AccompanimentSession {
    // Must stay ahead of work, whose initialiser reads s.musicFolder.
    Session s;
    std::string work = s.musicFolder + "vocal.wav";

    // Dialog answers are used in the order they are queued. The work file is queued here, so the
    // next answer a test adds goes to the accompaniment dialog.
    explicit AccompanimentSession(int answerKey = scan::Space) {
        writeWav(work, {.seconds = 9.0});
        s.passWelcomeAt(1000);
        s.keyAt(5000, answerKey);
        s.platform.queueDialogAnswer(work);
    }
    // Time from the accompaniment dialog to the end of start-up, less its three redraws.
    double waitedMs() const {
        // Index 1 is the second dialog, the one for the accompaniment; at() throws if it never
        // opened. The three redraws count 22 ms each, 66 ms together.
        return static_cast<double>(s.endUs - s.platform.dialogTimesUs().at(1)) / kMs - 3 * 22;
    }
};

// Each case gets a session of its own, so nothing loaded or queued carries over. prepare writes
// the file the case needs, its answer is queued as the second dialog answer, and start-up then
// runs to its end before the message, the wait and the loaded state are checked.
TEST(Accompaniment, RefusalsWarningsAndAcceptance) {
    struct Case {
        const char* name;
        std::function<std::string(Session&, const std::string& work)> prepare;  // returns the answer
        const char* line1;
        const char* line2;
        const char* line3;
        int waitMs;
        float channels;  // 0: not loaded
        // The refusal follows the length warning (the player cannot read the file): its lines
        // are the last ones shown rather than the first.
        bool afterWarning = false;
    };
    const auto file = [](WavSpec spec) {
        // The spec is captured by value because the returned function is called long after file()
        // has ended.
        return [spec](Session& s, const std::string&) {
            writeWav(s.musicFolder + "begleitung.wav", spec);
            return s.musicFolder + "begleitung.wav";
        };
    };
    // Lengths are measured against the 9 s work file: 39.0 s is exactly 30 s longer and is loaded
    // with a warning, while 39.001 s is refused. Waits written as 7000 + 10000 are the length
    // warning followed by the refusal.
    const Case cases[] = {
        {"cancelled", [](Session&, const std::string&) { return std::string(); }, "Keine Begleit-Datei ausgewählt.",
         "", "Man kann  mit F3  jederzeit eine laden.", 5000, 0},
        {"missing", [](Session& s, const std::string&) { return s.musicFolder + "fehlt.wav"; },
         "Datei ...nicht vorhanden oder nicht WAV.", "", "Man kann  mit F3  jederzeit eine Begleitmusik laden.", 5000, 0},
        {"30.001 s longer", file({.seconds = 39.001}), "Begleitmusik kann nicht geladen werden.",
         "Begleitdatei ist zu lang.", "Maximal 30 Sekunden Differenz ist erlaubt.", 7000, 0},
        {"30 s longer", file({.seconds = 39.0}), "Achtung.", "Spieldauer ist nicht identisch.",
         "Begleitdatei wird trotzdem geladen.", 7000, 1},
        {"shorter", file({.seconds = 8.5}), "Achtung.", "Spieldauer ist nicht identisch.",
         "Begleitdatei wird trotzdem geladen.", 7000, 1},
        {"not RIFF",
         [](Session& s, const std::string&) {
             wavtest::writeBytes(s.musicFolder + "kaputt.wav", std::vector<std::uint8_t>(5000, 'x'));
             return s.musicFolder + "kaputt.wav";
         },
         "Begleitmusik kann nicht geladen werden.", "", "Datei ist vermutlich nicht RIFF WAVE.", 7000 + 10000, 0,
         true},
        {"no data chunk",
         [](Session& s, const std::string&) {
             auto chunks = wavtest::chunksOf(writeWav(s.musicFolder + "ohne.wav", {}));
             // Takes off the last chunk, the data, and the file is then rebuilt from what is left.
             chunks.pop_back();
             wavtest::writeBytes(s.musicFolder + "ohne.wav", wavtest::riffFile(chunks));
             return s.musicFolder + "ohne.wav";
         },
         "Begleitmusik kann nicht geladen werden.", "Ladeprozedur der Begleitdatei : Entwicklungsstand.",
         "Data-Chunk oder fmt-Chunk nicht auffindbar.", 7000 + 10000, 0, true},
        {"memory",
         [](Session& s, const std::string&) {
             // Scheduled for 4000, ahead of the answer to the question at 5000, so the low memory
             // is in force when the file is to be loaded.
             s.platform.schedule(TimelineEvent::memory(4000, 11'000'000));
             writeWav(s.musicFolder + "gross.wav", {.channels = 2});
             return s.musicFolder + "gross.wav";
         },
         "Achtung.", "Speicherplatz des PC (RAM) zu klein.", "Begleitdatei wird nicht geladen.", 12000, 0},
        {"three channels", file({.channels = 3}), "Begleitmusik kann nicht geladen werden.", "",
         "Begleitmusik nur in MONO & Stereo.", 7000, 0},
        {"48000 Hz", file({.rate = 48000}), "Begleitmusik kann nicht geladen werden.", "",
         "Samplerate nicht identisch.", 7000, 0},
        {"8 bit", file({.bits = 8}), "Begleitmusik kann nicht geladen werden.", "", "Quantisierung nur 16 Bit.",
         7000, 0},
        {"stereo", file({.channels = 2}), nullptr, nullptr, nullptr, 0, 2},
        {"the work file itself", [](Session&, const std::string& work) { return work; },
         "Die Dateien Bearbeitung und Begleitmusik sind identisch.", "", "Viel Spass trotzdem !", 4500, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AccompanimentSession one;
        one.s.platform.queueDialogAnswer(k.prepare(one.s, one.work));
        // The question is answered at 5000, so 6000 falls in the first message; the shortest one
        // lasts 4500. After a length warning of 7000 the refusal starts at about 12000, and 13000
        // falls in it.
        one.s.snapshotAt(k.afterWarning ? 13000 : 6000);  // during the message of the case
        one.s.runStartup();
        ASSERT_FALSE(one.s.exitCode);
        const AppState& app = *one.s.app;
        // Checked with ASSERT because the title below and waitedMs() both use the second dialog.
        ASSERT_EQ(one.s.platform.dialogRequests().size(), 2u);
        EXPECT_EQ(one.s.platform.dialogRequests()[1].title, "MELODRAXIUM - Begleitung wählen (WAV)");
        // A null first line marks the case that loads without any message, so there is no box to
        // compare.
        if (k.line1) {
            ASSERT_EQ(one.s.snapshots.size(), 1u);
            EXPECT_TRUE(showsMessageBox(one.s.snapshots[0], toCp437(k.line1), toCp437(k.line2), toCp437(k.line3)));
        }
        // The allowance of 60 ms is far below the gaps between the different waits in the table,
        // so one message's wait cannot pass for another's.
        EXPECT_NEAR(one.waitedMs(), k.waitMs, 60.0);
        EXPECT_TRUE(app.accompanimentAnswer.empty());
        // A refused file must leave the track as if none had been chosen: no path, the channel
        // count at 1 and the volume at 0.
        if (k.channels == 0) {
            EXPECT_TRUE(app.accompaniment.path.empty());
            EXPECT_EQ(app.accompaniment.channels, 1.0f);
            EXPECT_EQ(app.settings.accompVolume, 0.0f);
        } else {
            EXPECT_FALSE(app.accompaniment.path.empty());
            EXPECT_EQ(app.accompaniment.channels, k.channels);
            EXPECT_EQ(app.settings.accompVolume, 0.505f);
            EXPECT_EQ(static_cast<std::int64_t>(app.accompaniment.data.size()), app.accompaniment.dataBytes);
            // The position counts from 1: the 44 header bytes come first, so the data begins at
            // byte 45.
            EXPECT_EQ(app.accompaniment.dataStart, 45);
        }
    }
}

// Declared size and kept bytes are checked apart: dataBytes follows the data chunk's header, while
// data may hold only what is in the file.
TEST(Accompaniment, OnlyTheDataTheFileHoldsIsKeptAndADataTextInATagIsNotTakenForIt) {
    struct Case {
        const char* what;
        std::int64_t extraDeclared;
        bool listWithDataText;
    };
    // The extra bytes are declared but not written. 29 * 44100 * 4 is 29 s of 16-bit stereo, so
    // the file claims 38 s, which is 29 s more than the work file and still under the limit of 30.
    for (const Case& k : {Case{"a short file", 400, false}, Case{"29 s declared beyond the file's end", 29 * 44100 * 4, false},
                          Case{"a LIST holding the text data", 0, true}}) {
        SCOPED_TRACE(k.what);
        AccompanimentSession one;
        const std::string path = one.s.musicFolder + "b.wav";
        std::vector<std::uint8_t> bytes = writeWav(path, {.channels = 2, .extraDeclaredBytes = k.extraDeclared});
        if (k.listWithDataText) {
            std::vector<wavtest::Chunk> chunks = wavtest::chunksOf(bytes);
            // Inserted behind the first chunk, so the text "data" comes before the real data
            // chunk. The length 24 is given because the literal contains zero bytes, and the
            // literal is split because the letters d and a would otherwise be read as part of the
            // hex escape.
            chunks.insert(chunks.begin() + 1,
                          wavtest::textChunk("LIST", std::string("INFOICMT\x0C\x00\x00\x00" "data\xF0\xFF\xFF\xFF" "abcd", 24)));
            // bytes must be the file as rewritten, since the expected offset and contents below
            // are taken from it.
            bytes = wavtest::riffFile(chunks);
            wavtest::writeBytes(path, bytes);
        }
        one.s.platform.queueDialogAnswer(path);
        one.s.runStartup();
        const AccompanimentTrack& acc = one.s.app->accompaniment;
        ASSERT_FALSE(acc.path.empty());
        // The samples are the last 9 * 44100 * 4 = 1587600 bytes of the file, so their offset is
        // counted back from its end. That also holds with the LIST in front.
        const std::size_t dataStart = bytes.size() - 9.0 * 44100 * 4;
        EXPECT_EQ(acc.dataStart, static_cast<std::int32_t>(dataStart + 1));
        EXPECT_EQ(acc.dataBytes, static_cast<std::int32_t>(9 * 44100 * 4 + k.extraDeclared));
        // With 29 s too many declared, dataBytes is 6703200 but only the 1587600 bytes present are
        // kept.
        ASSERT_EQ(acc.data.size(), bytes.size() - dataStart);
        EXPECT_TRUE(std::equal(bytes.begin() + static_cast<long>(dataStart), bytes.end(), acc.data.begin()));
    }
}

TEST(Accompaniment, EscOnTheQuestionSkipsTheDialogAndKeepsWhatIsLoaded) {
    AccompanimentSession one(scan::Esc);
    one.s.runStartup();
    // The one request is for the work file; Esc kept the second dialog from opening.
    EXPECT_EQ(one.s.platform.dialogRequests().size(), 1u);
    EXPECT_TRUE(one.s.app->accompaniment.path.empty());

    // With an accompaniment loaded, "nix" keeps it and a cancelled dialog removes it.
    AccompanimentSession loaded;
    writeWav(loaded.s.musicFolder + "b.wav", {});
    loaded.s.platform.queueDialogAnswer(loaded.s.musicFolder + "b.wav");
    loaded.s.runStartup();
    AppState& app = *loaded.s.app;
    ASSERT_FALSE(app.accompaniment.path.empty());
    // The answer is set by hand and loadAccompaniment called directly, so both paths start from a
    // track that is already loaded.
    app.accompanimentAnswer = "nix";
    loadAccompaniment(app);
    EXPECT_FALSE(app.accompaniment.path.empty());
    EXPECT_EQ(app.settings.accompVolume, 0.505f);
    app.accompanimentAnswer = "ja";
    loadAccompaniment(app);  // the dialog is cancelled: no more answers
    // Cancelling clears path, volume and samples together, whereas "nix" above left path and
    // volume alone.
    EXPECT_TRUE(app.accompaniment.path.empty());
    EXPECT_EQ(app.settings.accompVolume, 0.0f);
    EXPECT_TRUE(app.accompaniment.data.empty());
}

}  // namespace
}  // namespace melo::session
