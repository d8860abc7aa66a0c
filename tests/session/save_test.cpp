// SAVE through the main loop: the file it writes, the names it writes it under, the question
// before replacing a file, and what a failed write leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "audio/save_result.h"
#include "platform/cp437.h"
#include "tests/audio/scoped_mount.h"
#include "tests/display/panel_test_support.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

using namespace literals;
namespace fs = std::filesystem;

constexpr int kSaveX = 890, kSaveY = 123;
constexpr std::int64_t kSaveAt = LoopSession::kStart;

// The header every saved mono 16-bit file at 44100 Hz with `dataBytes` of samples starts with.
std::vector<std::uint8_t> plainHeader(std::uint32_t dataBytes) {
    std::vector<std::uint8_t> h(44);
    const auto text = [&](std::size_t at, const char* t) {
        for (std::size_t i = 0; t[i]; ++i) h[at + i] = static_cast<std::uint8_t>(t[i]);
    };
    text(0, "RIFF");
    wavtest::put32(h, 4, 36 + dataBytes);
    text(8, "WAVEfmt ");
    wavtest::put32(h, 16, 16);
    wavtest::put16(h, 20, 1);      // PCM
    wavtest::put16(h, 22, 1);      // mono
    wavtest::put32(h, 24, 44100);  // rate
    wavtest::put32(h, 28, 88200);  // bytes per second
    wavtest::put16(h, 32, 2);      // block
    wavtest::put16(h, 34, 16);     // bits
    text(36, "data");
    wavtest::put32(h, 40, dataBytes);
    return h;
}

std::vector<std::uint8_t> dataOf(const std::vector<std::uint8_t>& file) {
    for (const wavtest::Chunk& c : wavtest::chunksOf(file))
        if (c.tag == "data") return c.body;
    return {};
}

std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A loaded 9-second track with unsaved changes (so that SAVE responds); SAVE is clicked at
// kSaveAt and answered with `answer` in the dialog.
struct SaveSession : LoopSession {
    std::vector<std::uint8_t> input;
    explicit SaveSession(const std::string& answerName, const std::vector<std::uint8_t>& file = {}) : LoopSession(9.0) {
        if (!file.empty()) wavtest::writeBytes(s.musicFolder + "track.wav", file);
        input = wavtest::readBytes(s.musicFolder + "track.wav");
        s.platform.queueDialogAnswer(answerName.empty() ? "" : answerName[0] == '/' ? answerName : s.musicFolder + answerName);
        click(kSaveAt, kSaveX, kSaveY);
    }
    void typeAt(std::int64_t ms, const std::string& key) { s.platform.schedule(TimelineEvent::type(ms, key)); }
    void run(std::int64_t closeAt, const std::function<void(AppState&)>& prepare = {}) {
        LoopSession::run(closeAt, [&](AppState& app) {
            app.unsavedChanges = 1;
            if (prepare) prepare(app);
        });
    }
};

TEST(Save, AnUneditedTrackIsWrittenBackSampleForSample) {
    SaveSession t("copy");
    t.s.snapshotAt(kSaveAt + 1500);
    t.run(kSaveAt + 5000);
    ASSERT_EQ(t.s.exitCode, 0) << "nothing unsaved: the close button ends at once";
    const std::string saved = t.s.musicFolder + "copy.WAV";
    ASSERT_TRUE(fs::exists(saved)) << "the name gets .WAV";
    const std::vector<std::uint8_t> bytes = wavtest::readBytes(saved);
    const std::vector<std::uint8_t> data = dataOf(t.input);
    std::vector<std::uint8_t> expected = plainHeader(static_cast<std::uint32_t>(data.size()));
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_TRUE(bytes == expected);
    if (wavtest::soxAvailable()) {
        EXPECT_EQ(wavtest::samplesAsSoxReadsThem(t.s.folder, saved),
                  wavtest::samplesAsSoxReadsThem(t.s.folder, t.s.musicFolder + "track.wav"));
    }

    // A new file's mode, and nothing else left in the folder.
    struct stat st{};
    ASSERT_EQ(::stat(saved.c_str(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    EXPECT_EQ(namesIn(t.s.musicFolder), (std::vector<std::string>{"copy.WAV", "track.wav"}));

    ASSERT_EQ(t.s.snapshots.size(), 1u);
    EXPECT_TRUE(showsMessageBox(t.s.snapshots[0], "", "Gespeichert", ""));  // still there after 1.5 s
    EXPECT_EQ(t.app().unsavedChanges, 0);
    EXPECT_TRUE(paneltest::showsCellText(t.app().canvas, 16, 108, "SAVE", 21, false));  // locked
}

TEST(Save, AFileWithExtraChunksIsSavedWithThePlainHeader) {
    std::vector<std::uint8_t> fmt(18);
    wavtest::put16(fmt, 0, 1);
    wavtest::put16(fmt, 2, 1);
    wavtest::put32(fmt, 4, 44100);
    wavtest::put32(fmt, 8, 88200);
    wavtest::put16(fmt, 12, 2);
    wavtest::put16(fmt, 14, 16);
    std::vector<std::uint8_t> data(9 * 44100 * 2);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 251);
    const auto file = wavtest::riffFile({{"fmt ", fmt}, wavtest::textChunk("LIST", "INFOISFT melo test"), {"data", data}});
    SaveSession t("plain.wav", file);
    t.run(kSaveAt + 5000);
    const std::vector<std::uint8_t> bytes = wavtest::readBytes(t.s.musicFolder + "plain.wav");
    ASSERT_EQ(bytes.size(), 44 + data.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 44, plainHeader(static_cast<std::uint32_t>(data.size())).begin()));
    EXPECT_TRUE(std::equal(bytes.begin() + 44, bytes.end(), data.begin()));
}

TEST(Save, NamesWithoutTheWavEndingGetIt) {
    struct Case { const char* chosen; const char* saved; };
    for (const Case& c : {Case{"take2", "take2.WAV"}, Case{"take2.wav", "take2.wav"}, Case{"/a/b.Wav", "/a/b.Wav"},
                          Case{"take2.wa", "take2.wa.WAV"}, Case{"wav", "wav.WAV"}})
        EXPECT_EQ(savedFileName(c.chosen), c.saved) << c.chosen;
}

TEST(Save, AnExistingFileIsReplacedOnlyAfterJ) {
    struct Case { const char* key; bool replaced; };
    for (const Case& c : {Case{"n", false}, Case{"\r", false}, Case{"J", true}, Case{"j", true}}) {
        SCOPED_TRACE(c.key);
        // The name typed in capitals finds the file ignoring case; that file is the one asked for.
        SaveSession t("TAKE");
        const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
        wavtest::writeBytes(t.s.musicFolder + "take.wav", old);
        t.s.snapshotAt(kSaveAt + 500);
        t.typeAt(kSaveAt + 1000, c.key);
        t.typeAt(kSaveAt + 5500, "x");  // still unsaved without the J: answers the exit question
        t.run(kSaveAt + 5000);
        ASSERT_EQ(t.s.snapshots.size(), 1u);
        EXPECT_TRUE(showsMessageBox(t.s.snapshots[0], "Datei existiert bereits.",
                                    "Windows hat eventuell schon darauf hingewiesen.",
                                    "Trotzdem speichern?      J=ja     andre Taste=nein"));
        EXPECT_EQ(namesIn(t.s.musicFolder), (std::vector<std::string>{"take.wav", "track.wav"}));
        const auto bytes = wavtest::readBytes(t.s.musicFolder + "take.wav");
        if (c.replaced)
            EXPECT_EQ(dataOf(bytes), dataOf(t.input));
        else
            EXPECT_EQ(bytes, old);
        EXPECT_EQ(t.app().unsavedChanges, c.replaced ? 0 : 1);
    }
}

TEST(Save, SavingOverTheWorkFileLeavesTheTrackInMemory) {
    SaveSession t("track.wav");
    t.typeAt(kSaveAt + 1000, "J");
    std::vector<std::int16_t> inMemory;
    t.run(kSaveAt + 5000, [&](AppState& app) {
        app.workTrack.samples[1000] = 12345;  // an edit kept earlier
        inMemory = app.workTrack.samples;
    });
    EXPECT_EQ(t.app().workTrack.samples, inMemory);
    const auto bytes = wavtest::readBytes(t.s.musicFolder + "track.wav");
    ASSERT_EQ(bytes.size(), t.input.size());
    std::vector<std::uint8_t> expected = t.input;
    wavtest::put16(expected, 44 + 2 * 999, 12345);
    EXPECT_TRUE(bytes == expected);
}

TEST(Save, ALongestPossibleNameCanBeSaved) {
    // 255 bytes is the longest name a Linux folder entry takes; the file must still be
    // written, whatever name the half-written file has meanwhile.
    wavtest::TempFolder place;
    WorkTrack track;
    track.sampleRate = 44100;
    track.channels = 1;
    track.sampleCount = 3;
    track.samples = {0, 1, -2, 3, 0};
    const std::string name = std::string(251, 'a') + ".WAV";
    const std::string target = place.file(name);
    int error = -1;
    EXPECT_TRUE(writeSavedFile(track, target, error)) << std::strerror(error);
    EXPECT_EQ(error, 0);
    std::vector<std::uint8_t> expected = plainHeader(6);
    for (const std::uint8_t b : {1, 0, 0xFE, 0xFF, 3, 0}) expected.push_back(b);
    EXPECT_TRUE(wavtest::readBytes(target) == expected);
    EXPECT_EQ(namesIn(place.file("")), std::vector<std::string>{name});
}

// A save that fails: the old file as it was, the reason in a message box, nothing left over,
// the changes still unsaved (the exit question asks).
struct FailedSave {
    static void check(const std::string& folder, const std::string& reason, bool withOldFile,
                      const std::function<void()>& prepareFolder = {}) {
        SaveSession t(folder + "/old");
        if (prepareFolder) prepareFolder();
        std::vector<std::string> before;
        if (fs::exists(folder)) before = namesIn(folder);
        if (withOldFile) t.typeAt(kSaveAt + 1000, "J");
        t.s.snapshotAt(kSaveAt + 4000);
        t.s.snapshotAt(kSaveAt + 20500);
        t.typeAt(kSaveAt + 21000, "x");  // answers the exit question
        t.run(kSaveAt + 20000);
        ASSERT_EQ(t.s.exitCode, 0);
        ASSERT_EQ(t.s.snapshots.size(), 2u);
        EXPECT_TRUE(showsMessageBox(t.s.snapshots[0], "Datei konnte nicht gespeichert werden.", toCp437(reason),
                                    "Eine vorhandene Datei bleibt unverändert, die Arbeit geht nicht verloren."_cp437));
        EXPECT_TRUE(showsMessageBox(t.s.snapshots[1], "Programm beenden? Wollen Sie die Datei nicht speichern (SAVE) ?",
                                    "", "ESC = weiter im Programm       BELIEBIGE TASTE = Ende"));
        EXPECT_EQ(t.app().unsavedChanges, 1);
        if (fs::exists(folder)) {
            EXPECT_EQ(namesIn(folder), before);
            if (withOldFile) {
                EXPECT_EQ(wavtest::readBytes(folder + "/old.wav"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
            }
        }
    }
};

TEST(Save, AMissingFolderIsReported) {
    FailedSave::check("/nonexistent-melodraxium-folder", "Der gewählte Ordner existiert nicht.", false);
}

TEST(Save, AFolderUnderTheChosenNameIsReported) {
    wavtest::TempFolder place;
    const std::string folder = place.file("music");
    FailedSave::check(folder, "Unter diesem Namen gibt es bereits einen Ordner.", false,
                      [&] { fs::create_directories(folder + "/old.WAV/inside"); });
}

TEST(Save, ClosingTheWindowDuringTheFailureMessageAsksTheExitQuestion) {
    SaveSession t("/nonexistent-melodraxium-folder/old");
    t.s.platform.schedule(TimelineEvent::close(kSaveAt + 3000));  // while the failure box waits
    t.s.snapshotAt(kSaveAt + 3500);
    t.typeAt(kSaveAt + 4000, "x");
    t.run(kSaveAt + 60000);
    ASSERT_EQ(t.s.snapshots.size(), 1u);
    EXPECT_TRUE(showsMessageBox(t.s.snapshots[0], "Programm beenden? Wollen Sie die Datei nicht speichern (SAVE) ?",
                                "", "ESC = weiter im Programm       BELIEBIGE TASTE = Ende"));
    EXPECT_EQ(t.s.exitCode, 0);
    EXPECT_LT(t.s.endUs, (kSaveAt + 5000) * 1000);  // ended by the answer, not by the later close
}

TEST(Save, AFullDiscLeavesTheOldFile) {
    wavtest::TempFolder place;
    wavtest::ScopedTmpfs disc(place.file("disc"), wavtest::ScopedTmpfs::Kind::Full, {{"old.wav", {'o', 'l', 'd'}}});
    SKIP_WITHOUT_MOUNT(disc);
    FailedSave::check(place.file("disc"), "Auf dem Datenträger ist kein Platz mehr frei.", true);
}

TEST(Save, AReadOnlyFolderLeavesTheOldFile) {
    wavtest::TempFolder place;
    wavtest::ScopedTmpfs disc(place.file("ro"), wavtest::ScopedTmpfs::Kind::ReadOnly, {{"old.wav", {'o', 'l', 'd'}}});
    SKIP_WITHOUT_MOUNT(disc);
    FailedSave::check(place.file("ro"), "In diesen Ordner darf nicht geschrieben werden.", true);
}

}  // namespace
}  // namespace melo::session
