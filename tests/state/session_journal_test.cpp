/*
 * Checks the journal of kept edits at two levels. The format tests build bytes by hand, compare
 * them with the encoders, then give whole, cut and altered journals to readJournal through a real
 * file descriptor. The run tests fill a track, call beginSessionJournal, report edits and undos
 * once the track holds the new samples, and read the file back from disc. JournalRun stands for
 * one running copy of the program; several of them may share the fixture's folder and work file,
 * which lets the tests see who gets which name and what an end leaves behind.
 */
#include "state/session_journal.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/headless/headless_platform.h"
#include "state/app_state.h"
#include "tests/audio/scoped_mount.h"
#include "tests/audio/wav_test_files.h"

namespace melo {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Takes ints so that byte lists can be plain literals. A value is cut to its low eight bits, so
// callers keep to 0 .. 255.
void append(Bytes& to, std::initializer_list<int> bytes) {
    for (int b : bytes) to.push_back(static_cast<std::uint8_t>(b));
}
// Closes a header or record as the format does: CRC-32 over all bytes gathered so far, kind and
// length included, then the result with its low byte first. It has to be the last step, as bytes
// appended later would not be covered. A checksum of 0xCBF43926 goes out as 26 39 F4 CB.
void appendCrc(Bytes& to) {
    const auto crc = static_cast<std::uint32_t>(::crc32(0, to.data(), static_cast<uInt>(to.size())));
    append(to, {static_cast<int>(crc & 0xFF), static_cast<int>(crc >> 8 & 0xFF), static_cast<int>(crc >> 16 & 0xFF),
                static_cast<int>(crc >> 24)});
}

// The time and both checksums consist of bytes that all differ, so a wrong byte order or two
// swapped fields show up in the encoded header. The nanoseconds are the largest value below a full
// second.
JournalHeader sampleHeader() {
    JournalHeader h;
    h.workFile = {"/m/a.wav", 2044, 0x0102030405060708, 999999999, 0xAABBCCDD, 0x11223344};
    h.sampleRate = 44100;
    h.sampleCount = 1000;
    return h;
}

// The time grows with the sequence number, 1797681605 for sequence 5, so two samples of different
// sequence never compare equal by accident.
JournalEdit edit(std::uint32_t sequence, std::int32_t first, std::vector<std::int16_t> samples) {
    return {sequence, 1797681600 + sequence, 1, 170914, first, std::move(samples)};
}

// A file holding `bytes`, opened for reading.
struct JournalFile {
    // Members are built in the order they are declared, so folder exists before path asks it for a
    // name. Declaring path first would use the folder too early.
    explicit JournalFile(const Bytes& bytes) : path(folder.file("j.mdj")) {
        wavtest::writeBytes(path, bytes);
        fd = ::open(path.c_str(), O_RDONLY);
    }
    // The body runs before the members are destroyed, so the descriptor is closed before the
    // folder goes.
    ~JournalFile() { ::close(fd); }
    wavtest::TempFolder folder;
    std::string path;
    int fd;
};

Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

TEST(SessionJournalFormat, ChecksumIsZlibsCrc32) {
    // These nine digits are the customary check input for CRC-32 and 0xCBF43926 its known result,
    // so the expected value does not come from the library under the encoder.
    const std::string check = "123456789";
    EXPECT_EQ(journalCrc({reinterpret_cast<const std::uint8_t*>(check.data()), check.size()}), 0xCBF43926u);
}

TEST(SessionJournalFormat, HeaderBytes) {
    // Fixes the layout on disc: 52 bytes of fixed fields, the path, then four bytes of checksum,
    // 64 in all for this path of eight letters. Numbers are little-endian: 44100 is 0xAC44 and is
    // stored as 44 AC 00 00.
    Bytes expected;
    for (char c : std::string("MDXJOURN")) expected.push_back(static_cast<std::uint8_t>(c));
    append(expected, {1, 0, 0, 0, 0x44, 0xAC, 0, 0, 0xE8, 0x03, 0, 0});  // version, rate, samples
    append(expected, {0xFC, 0x07, 0, 0, 0, 0, 0, 0});                   // file size
    append(expected, {8, 7, 6, 5, 4, 3, 2, 1, 0xFF, 0xC9, 0x9A, 0x3B});  // mtime s, ns
    // Head checksum, tail checksum, then the length of the path, 8 here. The path itself has no
    // end mark.
    append(expected, {0xDD, 0xCC, 0xBB, 0xAA, 0x44, 0x33, 0x22, 0x11, 8, 0, 0, 0});
    for (char c : std::string("/m/a.wav")) expected.push_back(static_cast<std::uint8_t>(c));
    appendCrc(expected);
    EXPECT_EQ(encodeJournalHeader(sampleHeader()), expected);
}

TEST(SessionJournalFormat, RecordBytes) {
    // An edit record takes 37 bytes plus two for each sample: one for the kind, four for the
    // length, 28 of fixed payload and four of checksum. The length counts the payload alone, so
    // two samples give 28 + 4 = 32, and the record is 41 bytes long.
    Bytes editRecord;
    append(editRecord, {1, 32, 0, 0, 0});                         // kind, payload length 28 + 4
    append(editRecord, {5, 0, 0, 0});                              // sequence
    append(editRecord, {0xC5, 0x71, 0x26, 0x6B, 0, 0, 0, 0});      // time 1797681605
    append(editRecord, {1, 0, 0, 0, 0xA2, 0x9B, 0x02, 0});         // view start 1, length 170914
    append(editRecord, {0x10, 0x27, 0, 0, 2, 0, 0, 0});            // first sample 10000, 2 samples
    append(editRecord, {0xFE, 0xFF, 0x34, 0x12});                  // -2, 0x1234
    appendCrc(editRecord);
    EXPECT_EQ(encodeEditRecord(edit(5, 10000, {-2, 0x1234})), editRecord);

    Bytes undoRecord;
    // Kind 2 with a payload of 16 bytes: the undo's own sequence number 7, its time in eight
    // bytes, and 5, the number of the edit it takes back.
    append(undoRecord, {2, 16, 0, 0, 0, 7, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1, 5, 0, 0, 0});
    appendCrc(undoRecord);
    EXPECT_EQ(encodeUndoRecord(7, 0x0102030405060708, 5), undoRecord);
}

TEST(SessionJournalFormat, ReadingTakesUndosOffTheKeptEdits) {
    // Edits and undos share one run of sequence numbers: 1 and 2 are edits, 3 is the undo that
    // names edit 2, 4 is the next edit. Reading leaves edits 1 and 4 and gives 5 as the next
    // number. The undo's bytes still count towards the valid length.
    const JournalEdit one = edit(1, 100, {1, 2, 3}), two = edit(2, 200, {4}), three = edit(4, 300, {5, 6});
    const JournalFile file(concat({encodeJournalHeader(sampleHeader()), encodeEditRecord(one), encodeEditRecord(two),
                                   encodeUndoRecord(3, 1797681603, 2), encodeEditRecord(three)}));
    const JournalContents c = readJournal(file.fd);
    ASSERT_TRUE(c.headerValid);
    EXPECT_EQ(c.header, sampleHeader());
    EXPECT_EQ(c.edits, (std::vector<JournalEdit>{one, three}));
    EXPECT_EQ(c.nextSequence, 5u);
    EXPECT_EQ(c.lastTimeSeconds, three.timeSeconds);
    EXPECT_EQ(c.validLength, fs::file_size(file.path));
    EXPECT_FALSE(c.tailDropped);
}

// A damaged or cut record ends the journal there: the edits before it are all that is read.
TEST(SessionJournalFormat, ATornOrDamagedRecordIsDroppedWithEverythingAfterIt) {
    const Bytes header = encodeJournalHeader(sampleHeader());
    const JournalEdit one = edit(1, 100, {1, 2, 3}), two = edit(2, 200, {4, 5, 6, 7});
    const Bytes r1 = encodeEditRecord(one), r2 = encodeEditRecord(two);
    const Bytes whole = concat({header, r1, r2});
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t editsKept;
    };
    // Changes a single bit, which a CRC-32 is certain to notice.
    auto flipped = [&](std::size_t at) {
        Bytes b = whole;
        b[at] ^= 0x01;
        return b;
    };
    // Where the second record starts. A record ends with four bytes of checksum, and its last
    // sample is the two bytes before them. So size - 6 is the low byte of the last sample of all,
    // and secondAt - 6 the same byte in the first record.
    const std::size_t secondAt = header.size() + r1.size();
    // Cutting seven bytes takes the checksum and three bytes of samples; stopping at secondAt + 3
    // leaves the kind and two of the four length bytes. The UNDO case is of another sort: its
    // bytes and checksum are sound, but it names edit 1 while edit 2 is the newest, so it is
    // refused for what it says.
    const std::vector<Case> cases = {
        {"cut inside the last record's samples", Bytes(whole.begin(), whole.end() - 7), 1},
        {"cut inside the last record's length", Bytes(whole.begin(), whole.begin() + secondAt + 3), 1},
        {"a sample of the last record changed", flipped(whole.size() - 6), 1},
        {"the last record's checksum changed", flipped(whole.size() - 1), 1},
        {"a sample of the first record changed", flipped(secondAt - 6), 0},
        {"an unknown kind", [&] {
             Bytes b = whole;
             b[secondAt] = 9;
             return b;
         }(), 1},
        {"an UNDO of an edit that is not the newest", concat({whole, encodeUndoRecord(3, 0, 1)}), 2},
    };
    for (const Case& c : cases) {
        const JournalFile file(c.bytes);
        const JournalContents read = readJournal(file.fd);
        ASSERT_TRUE(read.headerValid) << c.what;
        EXPECT_EQ(read.edits.size(), c.editsKept) << c.what;
        if (c.editsKept >= 1) {
            EXPECT_EQ(read.edits[0], one) << c.what;
        }
        // The valid length ends behind the last accepted record: the header alone for no edits,
        // with r1 for one, with r1 and r2 for two.
        EXPECT_EQ(read.validLength, header.size() + (c.editsKept >= 1 ? r1.size() : 0) + (c.editsKept >= 2 ? r2.size() : 0))
            << c.what;
        // With both edits kept, something was dropped only if bytes follow r2, which is so in the
        // UNDO case.
        EXPECT_EQ(read.tailDropped, c.editsKept < 2 || c.bytes.size() > whole.size()) << c.what;
    }
}

TEST(SessionJournalFormat, AHeaderThatIsCutOrDamagedOrOfAnotherVersionIsNoJournal) {
    const Bytes header = encodeJournalHeader(sampleHeader());
    Bytes otherVersion = header;
    // Byte 8 is the low byte of the version, right behind the eight letters that open the file.
    otherVersion[8] = 2;
    Bytes damagedPath = header;
    damagedPath[60] ^= 0x20;
    for (const Bytes& bytes : {Bytes(header.begin(), header.end() - 1), otherVersion, damagedPath, Bytes{}}) {
        const JournalFile file(bytes);
        EXPECT_FALSE(readJournal(file.fd).headerValid);
    }
}

TEST(SessionJournalFormat, FolderNamesAndTimes) {
    // A state home counts only as an absolute path: a relative one and a missing one both lead to
    // .local/state under the home folder. With neither to go by, the result is empty, not some
    // folder relative to the current one.
    EXPECT_EQ(journalFolderFor("/state/", "/home/u"), "/state/melodraxium");
    EXPECT_EQ(journalFolderFor("relative", "/home/u"), "/home/u/.local/state/melodraxium");
    EXPECT_EQ(journalFolderFor(std::nullopt, "/home/u"), "/home/u/.local/state/melodraxium");
    EXPECT_EQ(journalFolderFor("", std::nullopt), "");
    EXPECT_EQ(journalFolderFor(std::nullopt, std::nullopt), "");

    const std::string stem = journalStem("/m/a.wav");
    EXPECT_EQ(stem.rfind("journal-", 0), 0u);
    EXPECT_EQ(stem.size(), 16u);
    EXPECT_NE(stem, journalStem("/m/b.wav"));

    // TZ belongs to the whole process, so the old value is put back, or removed if there was none;
    // otherwise later tests would run in UTC. It is copied into a string because setenv may
    // invalidate the pointer getenv gave. The checks in between are EXPECTs, so the restoring is
    // reached after a failed one too.
    const char* oldTz = std::getenv("TZ");
    const std::string saved = oldTz ? oldTz : "";
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // 1797681600 is noon UTC on 19 December 2026. The time asked for is 17:45:59, and the text
    // drops the seconds instead of rounding up to 17:46.
    EXPECT_EQ(journalTimeText(1797681600 + 3600 * 5 + 60 * 45 + 59), "19.12.2026  17:45");
    EXPECT_EQ(keptAsideName("journal-0badf00d.mdj", 1797681600 + 5), "journal-0badf00d-abgelegt-2026-12-19_12-00-05.alt");
    if (oldTz)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(SessionJournalFormat, TheWorkFileIsKnownByPathSizeTimeAndItsFirstAndLastMegabyte) {
    wavtest::TempFolder folder;
    Bytes bytes(3 * 1024 * 1024 + 5);
    // Both terms repeat every 1048576 bytes modulo 256, and so does the pattern. The five bytes
    // beyond 3 MiB shift the last mebibyte by five against the first, so the two blocks differ and
    // a checksum taken at the wrong end is noticed.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 4096);
    const std::string path = folder.file("w.wav");
    wavtest::writeBytes(path, bytes);
    const auto id = identifyWorkFile(path);
    ASSERT_TRUE(id);
    EXPECT_EQ(id->path, path);
    EXPECT_EQ(id->size, bytes.size());
    const std::size_t mib = 1024 * 1024;
    EXPECT_EQ(id->headCrc, ::crc32(0, bytes.data(), mib));
    EXPECT_EQ(id->tailCrc, ::crc32(0, bytes.data() + bytes.size() - mib, mib));
    struct stat info {};
    ::stat(path.c_str(), &info);
    EXPECT_EQ(id->mtimeSeconds, info.st_mtim.tv_sec);
    EXPECT_EQ(id->mtimeNanoseconds, static_cast<std::uint32_t>(info.st_mtim.tv_nsec));

    // A small file: both checksums cover all of it.
    wavtest::writeBytes(path, {1, 2, 3});
    const auto small = identifyWorkFile(path);
    ASSERT_TRUE(small);
    const std::uint8_t three[] = {1, 2, 3};
    EXPECT_EQ(small->headCrc, ::crc32(0, three, 3));
    EXPECT_EQ(small->tailCrc, small->headCrc);
    EXPECT_FALSE(identifyWorkFile(folder.file("missing.wav")));
}

// --- This run's journal ------------------------------------------------------------------------

struct JournalRun {
    // The track and the environment are set before beginSessionJournal is called, as the header it
    // prepares carries the track's file and sample count. platform is declared before app because
    // app is built from it.
    explicit JournalRun(const std::string& stateHome, const std::string& workFile, int count = 1000) : app(platform) {
        platform.setEnvironment("XDG_STATE_HOME", stateHome);
        WorkTrack& t = app.workTrack;
        t.realPath = workFile;
        t.sampleRate = 44100;
        t.sampleCount = count;
        // Samples are counted from 1: sample i sits at index i and slot 0 is spare, which leaves
        // 500 slots of silence behind the last one.
        t.samples.assign(static_cast<std::size_t>(count) + 501, 0);
        // A value tells which sample it came from: sample 10 holds 370, sample 11 holds 407. From
        // sample 886 on the product passes 32767 and wraps.
        for (int i = 1; i <= count; ++i) t.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i * 37);
        beginSessionJournal(app);
    }
    HeadlessPlatform platform;
    AppState app;
};

struct JournalFolderFixture : ::testing::Test {
    wavtest::TempFolder folder;
    std::string stateHome = folder.file("state");
    std::string journals = stateHome + "/melodraxium";
    std::string work = folder.file("take.wav");
    // 3000 bytes are less than one mebibyte, so both checksums of the work file cover all of it.
    void SetUp() override { wavtest::writeBytes(work, Bytes(3000, 1)); }

    // A folder that does not exist gives an empty list, where directory_iterator would throw. The
    // names are sorted because a directory is listed in no fixed order.
    std::vector<std::string> journalFiles() const {
        std::vector<std::string> names;
        if (!fs::exists(journals)) return names;
        for (const auto& e : fs::directory_iterator(journals)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    JournalContents read(const std::string& name) const {
        const int fd = ::open((journals + "/" + name).c_str(), O_RDONLY);
        JournalContents c = readJournal(fd);
        ::close(fd);
        return c;
    }
};

TEST_F(JournalFolderFixture, EditsAndUndosGoToAPrivateFileThatAnEndWithNothingUnsavedRemoves) {
    JournalRun run(stateHome, work);
    EXPECT_TRUE(journalFiles().empty());  // nothing before the first kept edit
    EXPECT_EQ(journalKeptEdit(run.app, 10, 3), JournalWrite::Written);
    EXPECT_EQ(journalKeptEdit(run.app, 500, 2), JournalWrite::Written);
    // Takes back the edit at 500, the newest one. Reading therefore finds one edit, samples 10 ..
    // 12 with 370, 407 and 444, though three records were written.
    EXPECT_EQ(journalUndo(run.app, 500, 2), JournalWrite::Written);

    const std::vector<std::string> files = journalFiles();
    ASSERT_EQ(files, std::vector<std::string>{journalStem(work) + ".mdj"});
    struct stat info {};
    // lstat looks at the entry itself, so a link to a private folder or file would not pass for
    // one.
    ASSERT_EQ(::lstat(journals.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::lstat((journals + "/" + files[0]).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    const JournalContents c = read(files[0]);
    ASSERT_TRUE(c.headerValid);
    EXPECT_EQ(c.header.workFile, *identifyWorkFile(work));
    EXPECT_EQ(c.header.sampleCount, 1000u);
    ASSERT_EQ(c.edits.size(), 1u);
    EXPECT_EQ(c.edits[0].firstSample, 10);
    EXPECT_EQ(c.edits[0].samples, (std::vector<std::int16_t>{370, 407, 444}));
    EXPECT_EQ(c.edits[0].timeSeconds, HeadlessPlatform::kStartWallSeconds);

    // Unsaved edits keep it; an end with nothing unsaved removes it.
    run.app.unsavedChanges = 1;
    closeJournalAtEnd(run.app);
    EXPECT_EQ(journalFiles().size(), 1u);
    // The kept journal occupies the plain name, so this run has to write under another. Its own
    // end then removes only its own file, and the folder is back to what it held before.
    JournalRun next(stateHome, work);
    journalKeptEdit(next.app, 20, 1);
    EXPECT_EQ(journalFiles().size(), 2u);  // the first one is not overwritten
    next.app.unsavedChanges = 0;
    closeJournalAtEnd(next.app);
    EXPECT_EQ(journalFiles(), files);
}

// The samples of a long edit are written in pieces straight from the track: the file holds
// the bytes the encoder gives.
TEST_F(JournalFolderFixture, AnEditIsWrittenAsTheEncoderWritesIt) {
    // 262144 samples are 524288 bytes, and 262145 is one sample more. 600000 samples from sample 2
    // on end at 600001, the very last of the track.
    for (const int count : {1, 262144, 262145, 600000}) {
        JournalRun run(stateHome, work, 600001);
        ASSERT_EQ(journalKeptEdit(run.app, 2, count), JournalWrite::Written);
        JournalEdit expected{1, HeadlessPlatform::kStartWallSeconds, 1, 170914, 2, {}};
        expected.samples.assign(run.app.workTrack.samples.begin() + 2, run.app.workTrack.samples.begin() + 2 + count);
        // Read while the journal is still open: the whole record must be in the file by the time
        // journalKeptEdit returns.
        const Bytes file = wavtest::readBytes(journals + "/" + run.app.journal.name);
        EXPECT_TRUE(file == concat({encodeJournalHeader(*run.app.journal.header), encodeEditRecord(expected)})) << count;
        run.app.unsavedChanges = 0;
        closeJournalAtEnd(run.app);
    }
}

// After SAVE the track is what the saved file holds: a later journal belongs to that file, and
// an UNDO of an edit from before the SAVE is written as the samples it restored.
TEST_F(JournalFolderFixture, AfterSaveTheJournalStartsAfreshFromTheSavedFile) {
    JournalRun run(stateHome, work);
    journalKeptEdit(run.app, 10, 3);
    journalKeptEdit(run.app, 20, 3);
    const std::string savedFile = folder.file("take2.wav");
    wavtest::writeBytes(savedFile, Bytes(3000, 7));
    // The saved file has to exist by now, since the new header identifies it by size, time and
    // checksums. The old journal goes at once, but a new file appears only with the next record.
    journalAfterSave(run.app, savedFile);
    EXPECT_TRUE(journalFiles().empty());
    ASSERT_TRUE(run.app.journal.header);
    EXPECT_EQ(run.app.journal.header->workFile, *identifyWorkFile(savedFile));

    run.app.workTrack.samples[20] = -5;  // what the UNDO of the second edit restored
    // The new journal holds no edit to name, so the restored sample goes in as an edit, {-5}. The
    // edit at 30 and its undo then cancel out. The undo at 10 again belongs to an edit this
    // journal never saw and goes in as {-6}, which makes two edits in all.
    EXPECT_EQ(journalUndo(run.app, 20, 1), JournalWrite::Written);
    journalKeptEdit(run.app, 30, 2);
    journalUndo(run.app, 30, 2);  // names the edit after the SAVE
    run.app.workTrack.samples[10] = -6;
    journalUndo(run.app, 10, 1);  // the first edit, from before the SAVE
    ASSERT_EQ(journalFiles(), std::vector<std::string>{journalStem(savedFile) + ".mdj"});
    const JournalContents c = read(journalFiles()[0]);
    EXPECT_EQ(c.header.workFile.path, savedFile);
    ASSERT_EQ(c.edits.size(), 2u);
    EXPECT_EQ(c.edits[0].firstSample, 20);
    EXPECT_EQ(c.edits[0].samples, std::vector<std::int16_t>{-5});
    EXPECT_EQ(c.edits[1].samples, std::vector<std::int16_t>{-6});
    EXPECT_FALSE(c.tailDropped);
}

// An UNDO step whose slot could not be read leaves its edit in the track: the journal keeps it,
// and the UNDO after it, which a reader could no longer tell from the journal, is written as the
// samples it restored. Read in order, the journal gives the track as it is.
TEST_F(JournalFolderFixture, AnUndoThatRestoredNothingLeavesItsEditInTheJournal) {
    JournalRun run(stateHome, work);
    journalKeptEdit(run.app, 10, 2);  // A
    journalKeptEdit(run.app, 11, 2);  // B, over part of A
    journalKeptEdit(run.app, 50, 1);  // C
    journalUndo(run.app, 50, 1, true);    // C undone: named
    // The false says that the track was not put back. B stays the newest edit in the journal, and
    // a reader would refuse an UNDO that named A, dropping everything from there on.
    journalUndo(run.app, 11, 2, false);   // B's slot unreadable: B stays
    run.app.workTrack.samples[10] = -1;   // A's slot restored 10 .. 11
    run.app.workTrack.samples[11] = -2;
    // Goes in as a new edit of samples 10 and 11. Replayed in order, A, B and this one give -1 and
    // -2 there, while sample 12 keeps what B wrote.
    journalUndo(run.app, 10, 2, true);
    const JournalContents c = read(run.app.journal.name);
    ASSERT_EQ(c.edits.size(), 3u);
    EXPECT_EQ(c.edits[0].firstSample, 10);
    EXPECT_EQ(c.edits[1].firstSample, 11);
    EXPECT_EQ(c.edits[2].firstSample, 10);
    EXPECT_EQ(c.edits[2].samples, (std::vector<std::int16_t>{-1, -2}));
    EXPECT_FALSE(c.tailDropped);
}

TEST_F(JournalFolderFixture, ALinkUnderTheJournalsNameIsNotWrittenThrough) {
    fs::create_directories(journals);
    const std::string victim = folder.file("victim");
    wavtest::writeBytes(victim, {'v'});
    fs::create_symlink(victim, journals + "/" + journalStem(work) + ".mdj");
    JournalRun run(stateHome, work);
    EXPECT_EQ(journalKeptEdit(run.app, 10, 3), JournalWrite::Written);
    EXPECT_EQ(wavtest::readBytes(victim), Bytes{'v'});
    // The link keeps the plain name, so the process id is added and the edit is still recorded.
    const std::string own = journalStem(work) + "-" + std::to_string(::getpid()) + ".mdj";
    EXPECT_EQ(read(own).edits.size(), 1u);
    // Nor is a link taken for a journal to offer.
    EXPECT_TRUE(fs::is_symlink(journals + "/" + journalStem(work) + ".mdj"));
}

TEST_F(JournalFolderFixture, AFolderOpenToOthersIsClosedAndTwoCopiesKeepTheirOwnJournals) {
    fs::create_directories(journals);
    ::chmod(journals.c_str(), 0755);
    JournalRun first(stateHome, work), second(stateHome, work);
    // The copy that writes first gets the plain name. The calls alternate to show that each copy
    // goes on in its own file: two edits in the first, one in the second.
    journalKeptEdit(first.app, 10, 1);
    journalKeptEdit(second.app, 20, 1);
    journalKeptEdit(first.app, 30, 1);
    struct stat info {};
    ::lstat(journals.c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(journalFiles().size(), 2u);
    EXPECT_EQ(first.app.journal.name, journalStem(work) + ".mdj");
    EXPECT_EQ(read(first.app.journal.name).edits.size(), 2u);
    EXPECT_EQ(read(second.app.journal.name).edits.size(), 1u);
    // A journal a running copy holds is never offered to another.
    JournalRun third(stateHome, work);
    // With unsaved changes the end closes the file but leaves it there. The second copy's journal
    // is still open, so the search has to pass over it and return the first one's.
    first.app.unsavedChanges = 1;
    closeJournalAtEnd(first.app);  // as after a kill: closed, kept
    const auto found = findJournalForWorkFile(third.app);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->name, journalStem(work) + ".mdj");
    EXPECT_TRUE(found->fitsWorkFile);
}

TEST_F(JournalFolderFixture, AFullDiscTurnsTheJournalOffOnceAndRecordsWaitUntilThereIsRoom) {
    wavtest::ScopedTmpfs disc(stateHome, wavtest::ScopedTmpfs::Kind::Full);
    if (!disc.ready()) GTEST_SKIP() << disc.reason();
    JournalRun run(stateHome, work);
    // Only the first failure is reported as WentOff, later ones as StillOff, so a caller can tell
    // the beginning of the trouble from its going on.
    EXPECT_EQ(journalKeptEdit(run.app, 10, 400), JournalWrite::WentOff);
    EXPECT_EQ(run.app.journal.lastError, ENOSPC);
    EXPECT_EQ(journalKeptEdit(run.app, 20, 400), JournalWrite::StillOff);
    EXPECT_EQ(journalUndo(run.app, 20, 400), JournalWrite::StillOff);
    fs::remove(stateHome + "/filler");  // room again
    // This call also brings out what had to wait. The edit at 20 was undone in the meantime, so a
    // reader finds those at 10 and 30, and no half-written record is left from the failed tries.
    EXPECT_EQ(journalKeptEdit(run.app, 30, 2), JournalWrite::Written);
    const JournalContents c = read(run.app.journal.name);
    ASSERT_EQ(c.edits.size(), 2u);
    EXPECT_EQ(c.edits[0].firstSample, 10);
    EXPECT_EQ(c.edits[1].firstSample, 30);
    EXPECT_FALSE(c.tailDropped);
}

TEST_F(JournalFolderFixture, AJournalOfAChangedFileIsFoundButDoesNotFitAndIsKeptAside) {
    {
        JournalRun run(stateHome, work);
        journalKeptEdit(run.app, 10, 3);
        run.app.unsavedChanges = 1;
        closeJournalAtEnd(run.app);
    }
    Bytes changed(3000, 1);
    changed[1500] = 2;  // the middle: only size and time can tell
    wavtest::writeBytes(work, changed);
    // The first entry is the access time, set to now; the second is the modification time, moved
    // to 1000 seconds after the epoch so that it surely differs from the one in the journal's
    // header.
    struct timespec times[2] = {{0, UTIME_NOW}, {1000, 0}};
    ::utimensat(AT_FDCWD, work.c_str(), times, 0);
    JournalRun next(stateHome, work);
    // The journal's name depends on the path alone, so it is still found. Its header describes the
    // file as it was, so it does not fit.
    auto found = findJournalForWorkFile(next.app);
    ASSERT_TRUE(found);
    EXPECT_FALSE(found->fitsWorkFile);
    const std::string aside = keepFoundJournalAside(next.app, *found);
    // This run has kept no edit and so has no file of its own: the one name left is the renamed
    // journal.
    EXPECT_EQ(journalFiles(), std::vector<std::string>{aside});
    EXPECT_NE(aside.find("-abgelegt-"), std::string::npos);
    EXPECT_FALSE(findJournalForWorkFile(next.app));  // and not offered again
}

}  // namespace
}  // namespace melo
