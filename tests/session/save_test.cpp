// SAVE through the main loop: the file it writes, the names it writes it under, the question
// before replacing a file, and what a failed write leaves behind.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <filesystem>

#include "audio/save_result.h"
#include "platform/cp437.h"
#include "state/checked_file.h"
#include "tests/audio/scoped_mount.h"
#include "tests/display/panel_test_support.h"
#include "tests/session/session_support.h"

namespace melo::session {
namespace {

using namespace literals;
namespace fs = std::filesystem;

// A point on the SAVE button, in canvas pixels.
constexpr int kSaveX = 890, kSaveY = 123;
// In milliseconds of session time; the tests give their other events as offsets from this click.
constexpr std::int64_t kSaveAt = LoopSession::kStart;

// The header every saved mono 16-bit file at 44100 Hz with `dataBytes` of samples starts with.
std::vector<std::uint8_t> plainHeader(std::uint32_t dataBytes) {
    // The 44 bytes start as zero, and the text helper copies letters without their terminating
    // zero.
    std::vector<std::uint8_t> h(44);
    const auto text = [&](std::size_t at, const char* t) {
        for (std::size_t i = 0; t[i]; ++i) h[at + i] = static_cast<std::uint8_t>(t[i]);
    };
    text(0, "RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: 6 bytes of samples give 42 here and
    // a file of 50.
    wavtest::put32(h, 4, 36 + dataBytes);
    text(8, "WAVEfmt ");
    wavtest::put32(h, 16, 16);
    wavtest::put16(h, 20, 1);      // PCM
    wavtest::put16(h, 22, 1);      // mono
    wavtest::put32(h, 24, 44100);  // rate
    // 44100 samples of 2 bytes each.
    wavtest::put32(h, 28, 88200);  // bytes per second
    wavtest::put16(h, 32, 2);      // block
    wavtest::put16(h, 34, 16);     // bits
    text(36, "data");
    wavtest::put32(h, 40, dataBytes);
    return h;
}

// Returns the body of the first data chunk, or an empty vector if there is none.
std::vector<std::uint8_t> dataOf(const std::vector<std::uint8_t>& file) {
    for (const wavtest::Chunk& c : wavtest::chunksOf(file))
        if (c.tag == "data") return c.body;
    return {};
}

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Hidden
// names are included, which is how a leftover part file would show up.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A loaded 9-second track with unsaved changes (so that SAVE responds); SAVE is clicked at
// kSaveAt and answered with `answer` in the dialog.
struct SaveSession : LoopSession {
    // The bytes of track.wav before the session runs, kept because a test may save over that file.
    std::vector<std::uint8_t> input;
    explicit SaveSession(const std::string& answerName, const std::vector<std::uint8_t>& file = {}) : LoopSession(9.0) {
        // A test's own file replaces the generated track before run() starts the program.
        if (!file.empty()) wavtest::writeBytes(s.musicFolder + "track.wav", file);
        input = wavtest::readBytes(s.musicFolder + "track.wav");
        // A name that begins with a slash is used as it stands, any other is placed in the music
        // folder, and an empty one stays empty. The answer is queued ahead of the click that opens
        // the dialog.
        s.platform.queueDialogAnswer(answerName.empty() ? "" : answerName[0] == '/' ? answerName : s.musicFolder + answerName);
        click(kSaveAt, kSaveX, kSaveY);
    }
    void typeAt(std::int64_t ms, const std::string& key) { s.platform.schedule(TimelineEvent::type(ms, key)); }
    // Hides LoopSession::run so that each session starts with unsaved changes. `prepare` runs
    // after the flag is set and can therefore still alter the state.
    void run(std::int64_t closeAt, const std::function<void(AppState&)>& prepare = {}) {
        // The qualification is needed: a plain run() would call this method again.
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
    // The expected file is built independently of the program: a fresh header followed by the
    // input's samples.
    std::vector<std::uint8_t> expected = plainHeader(static_cast<std::uint32_t>(data.size()));
    expected.insert(expected.end(), data.begin(), data.end());
    EXPECT_TRUE(bytes == expected);
    // Where sox is installed, a second reader confirms that both files hold the same samples.
    if (wavtest::soxAvailable()) {
        EXPECT_EQ(wavtest::samplesAsSoxReadsThem(t.s.folder, saved),
                  wavtest::samplesAsSoxReadsThem(t.s.folder, t.s.musicFolder + "track.wav"));
    }

    // A new file's mode, and nothing else left in the folder.
    struct stat st{};
    ASSERT_EQ(::stat(saved.c_str(), &st), 0);
    // umask can be read only by setting it, so the next line puts the old value back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022, for example, this is 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);
    EXPECT_EQ(namesIn(t.s.musicFolder), (std::vector<std::string>{"copy.WAV", "track.wav"}));

    ASSERT_EQ(t.s.snapshots.size(), 1u);
    EXPECT_TRUE(showsMessageBox(t.s.snapshots[0], "", "Gespeichert", ""));  // still there after 1.5 s
    EXPECT_EQ(t.app().unsavedChanges, 0);
    EXPECT_TRUE(paneltest::showsCellText(t.app().canvas, 16, 108, "SAVE", 21, false));  // locked
}

TEST(Save, AFileWithExtraChunksIsSavedWithThePlainHeader) {
    // Two bytes longer than the plain 16-byte format chunk; the last two stay zero.
    std::vector<std::uint8_t> fmt(18);
    wavtest::put16(fmt, 0, 1);
    wavtest::put16(fmt, 2, 1);
    wavtest::put32(fmt, 4, 44100);
    wavtest::put32(fmt, 8, 88200);
    wavtest::put16(fmt, 12, 2);
    wavtest::put16(fmt, 14, 16);
    // Nine seconds of mono 16-bit sound, 793800 bytes.
    std::vector<std::uint8_t> data(9 * 44100 * 2);
    // The pattern repeats only every 251 bytes, an odd number, so samples shifted by a few bytes
    // would not match.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 % 251);
    const auto file = wavtest::riffFile({{"fmt ", fmt}, wavtest::textChunk("LIST", "INFOISFT melo test"), {"data", data}});
    SaveSession t("plain.wav", file);
    t.run(kSaveAt + 5000);
    const std::vector<std::uint8_t> bytes = wavtest::readBytes(t.s.musicFolder + "plain.wav");
    // The size shows that the LIST chunk and the two extra format bytes are gone, and it makes the
    // iterator arithmetic below valid.
    ASSERT_EQ(bytes.size(), 44 + data.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 44, plainHeader(static_cast<std::uint32_t>(data.size())).begin()));
    EXPECT_TRUE(std::equal(bytes.begin() + 44, bytes.end(), data.begin()));
}

TEST(Save, NamesWithoutTheWavEndingGetIt) {
    struct Case { const char* chosen; const char* saved; };
    // An ending in any mix of capitals is kept as typed. "take2.wa" and "wav" do not end in
    // ".wav", so both get the suffix.
    for (const Case& c : {Case{"take2", "take2.WAV"}, Case{"take2.wav", "take2.wav"}, Case{"/a/b.Wav", "/a/b.Wav"},
                          Case{"take2.wa", "take2.wa.WAV"}, Case{"wav", "wav.WAV"}})
        EXPECT_EQ(savedFileName(c.chosen), c.saved) << c.chosen;
}

TEST(Save, AnExistingFileIsReplacedOnlyAfterJ) {
    struct Case { const char* key; bool replaced; };
    // Enter counts as a no, like any key other than J.
    for (const Case& c : {Case{"n", false}, Case{"\r", false}, Case{"J", true}, Case{"j", true}}) {
        SCOPED_TRACE(c.key);
        // The name typed in capitals finds the file ignoring case; that file is the one asked for.
        SaveSession t("TAKE");
        // Three bytes that are no WAV file, so a replaced file cannot be mistaken for the old one.
        const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
        wavtest::writeBytes(t.s.musicFolder + "take.wav", old);
        ::chmod((t.s.musicFolder + "take.wav").c_str(), 0600);  // for the user's eyes only
        // The question is on screen from the click until the key at 1000 ms, so this catches it
        // open.
        t.s.snapshotAt(kSaveAt + 500);
        t.typeAt(kSaveAt + 1000, c.key);
        // The close comes at 5000 ms. After a J the session ends there, and this key is not
        // needed.
        t.typeAt(kSaveAt + 5500, "x");  // still unsaved without the J: answers the exit question
        t.run(kSaveAt + 5000);
        ASSERT_EQ(t.s.snapshots.size(), 1u);
        EXPECT_TRUE(showsMessageBox(t.s.snapshots[0], "Datei existiert bereits.",
                                    "Windows hat eventuell schon darauf hingewiesen.",
                                    "Trotzdem speichern?      J=ja     andre Taste=nein"));
        // The old spelling survives: no second file named TAKE.WAV appears beside take.wav.
        EXPECT_EQ(namesIn(t.s.musicFolder), (std::vector<std::string>{"take.wav", "track.wav"}));
        const auto bytes = wavtest::readBytes(t.s.musicFolder + "take.wav");
        if (c.replaced)
            EXPECT_EQ(dataOf(bytes), dataOf(t.input));
        else
            EXPECT_EQ(bytes, old);
        struct stat st{};
        ASSERT_EQ(::stat((t.s.musicFolder + "take.wav").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "the replacement keeps who may read it";
        EXPECT_EQ(t.app().unsavedChanges, c.replaced ? 0 : 1);
    }
}

TEST(Save, SavingOverTheWorkFileLeavesTheTrackInMemory) {
    SaveSession t("track.wav");
    t.typeAt(kSaveAt + 1000, "J");
    // Filled by the prepare step and compared after the session to show that saving did not touch
    // the samples.
    std::vector<std::int16_t> inMemory;
    t.run(kSaveAt + 5000, [&](AppState& app) {
        app.workTrack.samples[1000] = 12345;  // an edit kept earlier
        // Copied after the edit, so the comparison covers the changed sample too.
        inMemory = app.workTrack.samples;
    });
    EXPECT_EQ(t.app().workTrack.samples, inMemory);
    const auto bytes = wavtest::readBytes(t.s.musicFolder + "track.wav");
    ASSERT_EQ(bytes.size(), t.input.size());
    std::vector<std::uint8_t> expected = t.input;
    // The samples in memory start at index 1, so index 1000 is sample 999 in the file, at byte 44
    // + 1998 = 2042.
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
    // The vector has one extra element at each end: with a sampleCount of 3, only 1, -2 and 3 are
    // written.
    track.samples = {0, 1, -2, 3, 0};
    // 251 letters and the 4 of the ending make exactly 255. A temporary name made by lengthening
    // this one would be too long.
    const std::string name = std::string(251, 'a') + ".WAV";
    const std::string target = place.file(name);
    // Starts at a value that is not success, so the check for 0 below proves that the call set it.
    int error = -1;
    EXPECT_TRUE(writeSavedFile(track, target, error)) << std::strerror(error);
    EXPECT_EQ(error, 0);
    std::vector<std::uint8_t> expected = plainHeader(6);
    // Low byte first: -2 is 0xFFFE and is stored as FE FF.
    for (const std::uint8_t b : {1, 0, 0xFE, 0xFF, 3, 0}) expected.push_back(b);
    EXPECT_TRUE(wavtest::readBytes(target) == expected);
    EXPECT_EQ(namesIn(place.file("")), std::vector<std::string>{name});
}

// A minimal track that saves as 50 bytes, 44 of header and 6 of samples; the outer zeros are not
// written.
WorkTrack threeSamples() {
    WorkTrack track;
    track.sampleRate = 44100;
    track.channels = 1;
    track.sampleCount = 3;
    track.samples = {0, 1, -2, 3, 0};
    return track;
}

// lstat describes a link itself and not the file it points to, which the link test relies on. If
// it fails, the expectation is recorded and the mode returned is 0.
mode_t modeOf(const std::string& path) {
    struct stat st{};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

TEST(Save, ReplacingAFileKeepsItsPermissionBits) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // 0666 is the telling case for the umask: under 022, a mode given only at creation would come
    // out as 0644.
    for (const mode_t mode : {0600, 0640, 0444, 0755, 0666}) {
        SCOPED_TRACE(mode);
        wavtest::TempFolder place;
        const std::string target = place.file("take.wav");
        wavtest::writeBytes(target, {'o', 'l', 'd'});
        // Set explicitly, since the mode of a newly created file depends on the umask.
        ASSERT_EQ(::chmod(target.c_str(), mode), 0);
        int error = -1;
        ASSERT_TRUE(writeSavedFile(threeSamples(), target, error)) << std::strerror(error);
        EXPECT_EQ(modeOf(target) & 07777, mode) << "whatever the umask (" << mask << ")";
        EXPECT_EQ(wavtest::readBytes(target).size(), 50u);
        EXPECT_EQ(namesIn(place.file("")), std::vector<std::string>{"take.wav"});
    }
}

// What a SAVE over a name does to the links of the file under it: the name gets a new file
// of its own, with the old file's permission bits.
TEST(Save, ANameIsGivenANewFileAndOtherLinksKeepTheOldOne) {
    struct Case { const char* what; bool symbolic; };
    for (const Case& c : {Case{"symbolic link", true}, Case{"hard link", false}}) {
        SCOPED_TRACE(c.what);
        wavtest::TempFolder place;
        // The old contents live under elsewhere.wav, and take.wav is the link that gets saved
        // over.
        const std::string old = place.file("elsewhere.wav"), target = place.file("take.wav");
        wavtest::writeBytes(old, {'o', 'l', 'd'});
        ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
        if (c.symbolic) {
            fs::create_symlink(old, target);
        } else {
            fs::create_hard_link(old, target);
        }
        int error = -1;
        ASSERT_TRUE(writeSavedFile(threeSamples(), target, error)) << std::strerror(error);
        EXPECT_TRUE(S_ISREG(modeOf(target))) << "the name itself is replaced, a link by a file";
        // For the symbolic link these are the bits of the file it pointed to, not those of the
        // link.
        EXPECT_EQ(modeOf(target) & 0777, 0640u);
        EXPECT_EQ(wavtest::readBytes(target).size(), 50u);
        EXPECT_EQ(wavtest::readBytes(old), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        // The hard link made this 2 before the save; back at 1, it shows that take.wav no longer
        // shares the old file.
        EXPECT_EQ(fs::hard_link_count(old), 1u);
        EXPECT_EQ(namesIn(place.file("")), (std::vector<std::string>{"elsewhere.wav", "take.wav"}));
    }
}

// Runs `body` in a child process and returns its wait status.
int inChild(const std::function<void()>& body) {
    // The child starts with a copy of this process, so `body` can use the test's variables, but
    // what it changes in them never reaches the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // This is the raw wait status; callers take it apart with WIFEXITED, WIFSIGNALED and their
    // companions.
    return status;
}

TEST(Save, AKillWhileSavingLeavesNothingBehind) {
    for (const bool withOldFile : {true, false}) {
        SCOPED_TRACE(withOldFile ? "over an old file" : "a new name");
        wavtest::TempFolder place;
        const std::string target = place.file("take.wav");
        if (withOldFile) wavtest::writeBytes(target, {'o', 'l', 'd'});
        const int status = inChild([&] {
            // Killed half-way: neither the destructor nor anything else tidies up.
            auto* out = new ReplacementFile(target);
            // A full mebibyte, so that a good amount of data is under way when the kill comes.
            const std::vector<std::uint8_t> bytes(1 << 20, 0x5A);
            out->file().write(bytes.data(), bytes.size());
            // A failed write exits normally, so the signal check below fails and does not pass for
            // a kill.
            if (!out->file().ok()) ::_exit(1);
            ::raise(SIGKILL);
        });
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        // The folder must look as it did before the save: the old file alone, or nothing at all.
        EXPECT_EQ(namesIn(place.file("")), withOldFile ? std::vector<std::string>{"take.wav"} : std::vector<std::string>{});
        if (withOldFile) {
            EXPECT_EQ(wavtest::readBytes(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
        }
    }
}

// Where the new file cannot be written without a name (here: no /proc to link it in through),
// it is written under a hidden name and renamed, with the same result.
TEST(Save, WithoutAnUnnamedFileTheHiddenNameIsUsed) {
    wavtest::TempFolder place;
    const std::string target = place.file("take.wav");
    wavtest::writeBytes(target, {'o', 'l', 'd'});
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    // Distinct exit codes tell the parent which step stopped the child, because a gtest failure
    // recorded in the child would be lost.
    enum : int { kSaved = 0, kNoNamespace = 10, kNotHidden = 11, kNotSaved = 12 };
    const int status = inChild([&] {
        // The child gets its own mount namespace, made private all the way down so that the empty
        // /proc does not spread to the rest of the system.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/proc", "tmpfs", 0, "size=16k") != 0)
            ::_exit(kNoNamespace);
        {
            // The inner block destroys the probe before the real save begins, and the folder
            // listing at the end would show a part file it had left.
            const ReplacementFile probe(target);
            // The part file must be in the target's own folder, with a name that begins with a dot
            // and the target's name.
            if (probe.partPath().rfind(place.file(".take.wav-"), 0) != 0) ::_exit(kNotHidden);
        }
        int error = 0;
        ::_exit(writeSavedFile(threeSamples(), target, error) ? kSaved : kNotSaved);
    });
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // Lacking the right to mount says nothing about saving, so the test is skipped. The exit code
    // is meaningful only after the WIFEXITED check above.
    if (WEXITSTATUS(status) == kNoNamespace) GTEST_SKIP() << "no mount namespace to hide /proc in (needs root)";
    EXPECT_EQ(WEXITSTATUS(status), kSaved);
    EXPECT_EQ(wavtest::readBytes(target).size(), 50u);
    EXPECT_EQ(modeOf(target) & 0777, 0600u);
    EXPECT_EQ(namesIn(place.file("")), std::vector<std::string>{"take.wav"});
}

// A save that fails: the old file as it was, the reason in a message box, nothing left over,
// the changes still unsaved (the exit question asks).
struct FailedSave {
    // Runs one failing save from the click to the exit question. Counted from the click, J comes
    // at 1000 ms, the failure box is captured at 4000, the window closes at 20000, the exit
    // question is captured at 20500 and answered at 21000.
    static void check(const std::string& folder, const std::string& reason, bool withOldFile,
                      const std::function<void()>& prepareFolder = {}) {
        SaveSession t(folder + "/old");
        // Runs before the listing, so that what it creates counts as already present.
        if (prepareFolder) prepareFolder();
        std::vector<std::string> before;
        // The folder may be missing on purpose, and listing it would then throw.
        if (fs::exists(folder)) before = namesIn(folder);
        // Only an existing file brings up the question before replacing. Without one the save
        // fails with no key pressed.
        if (withOldFile) t.typeAt(kSaveAt + 1000, "J");
        t.s.snapshotAt(kSaveAt + 4000);
        t.s.snapshotAt(kSaveAt + 20500);
        t.typeAt(kSaveAt + 21000, "x");  // answers the exit question
        t.run(kSaveAt + 20000);
        ASSERT_EQ(t.s.exitCode, 0);
        ASSERT_EQ(t.s.snapshots.size(), 2u);
        // The reason is given in UTF-8 and converted, because the screen text is compared in code
        // page 437.
        EXPECT_TRUE(showsMessageBox(t.s.snapshots[0], "Datei konnte nicht gespeichert werden.", toCp437(reason),
                                    "Eine vorhandene Datei bleibt unverändert, die Arbeit geht nicht verloren."_cp437));
        EXPECT_TRUE(showsMessageBox(t.s.snapshots[1], "Programm beenden? Wollen Sie die Datei nicht speichern (SAVE) ?",
                                    "", "ESC = weiter im Programm       BELIEBIGE TASTE = Ende"));
        // The flag must survive the failure, since it is what makes the close button ask.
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
    // The chosen name "old" becomes "old.WAV", which is exactly the folder made here. The folder
    // inside it means that it is not empty either.
    FailedSave::check(folder, "Unter diesem Namen gibt es bereits einen Ordner.", false,
                      [&] { fs::create_directories(folder + "/old.WAV/inside"); });
}

TEST(Save, ClosingTheWindowDuringTheFailureMessageAsksTheExitQuestion) {
    SaveSession t("/nonexistent-melodraxium-folder/old");
    // Nobody dismisses the failure box, so the close request arrives while it is still open.
    t.s.platform.schedule(TimelineEvent::close(kSaveAt + 3000));  // while the failure box waits
    t.s.snapshotAt(kSaveAt + 3500);
    t.typeAt(kSaveAt + 4000, "x");
    // The regular close is set far later, so that an early end can come only from the key at 4000
    // ms.
    t.run(kSaveAt + 60000);
    ASSERT_EQ(t.s.snapshots.size(), 1u);
    EXPECT_TRUE(showsMessageBox(t.s.snapshots[0], "Programm beenden? Wollen Sie die Datei nicht speichern (SAVE) ?",
                                "", "ESC = weiter im Programm       BELIEBIGE TASTE = Ende"));
    EXPECT_EQ(t.s.exitCode, 0);
    // endUs is in microseconds, hence the factor of 1000.
    EXPECT_LT(t.s.endUs, (kSaveAt + 5000) * 1000);  // ended by the answer, not by the later close
}

TEST(Save, AFullDiscLeavesTheOldFile) {
    wavtest::TempFolder place;
    // The disc already holds old.wav when the save begins, so J is needed and the failure comes
    // only after it.
    wavtest::ScopedTmpfs disc(place.file("disc"), wavtest::ScopedTmpfs::Kind::Full, {{"old.wav", {'o', 'l', 'd'}}});
    SKIP_WITHOUT_MOUNT(disc);
    FailedSave::check(place.file("disc"), "Auf dem Datenträger ist kein Platz mehr frei.", true);
}

TEST(Save, AReadOnlyFolderLeavesTheOldFile) {
    wavtest::TempFolder place;
    wavtest::ScopedTmpfs disc(place.file("ro"), wavtest::ScopedTmpfs::Kind::ReadOnly, {{"old.wav", {'o', 'l', 'd'}}});
    // Mounting may not be permitted where the tests run; the test is then skipped.
    SKIP_WITHOUT_MOUNT(disc);
    FailedSave::check(place.file("ro"), "In diesen Ordner darf nicht geschrieben werden.", true);
}

}  // namespace
}  // namespace melo::session
