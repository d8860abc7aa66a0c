// The headless backend's clock, time limit, audio player, dialogs, memory, environment,
// random numbers and window settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "platform/headless/headless_platform.h"

namespace melo {
namespace {

namespace fs = std::filesystem;

// Owns a fresh folder for one test and removes it with all its contents when the test's scope
// ends, also after a failed ASSERT, which returns early.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "melodraxium-headless-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so it needs a writable buffer. On
        // failure it returns null and path_ stays empty.
        path_ = mkdtemp(pattern.data()) ? pattern : "";
    }
    ~TempFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (fs::path(path_) / name).string(); }

private:
    std::string path_;
};

// The stream is a temporary, so it is flushed and closed before the function returns, and a player
// opening the path next finds all bytes. An existing file is replaced.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A 16-bit mono PCM file of `sampleCount` samples at 8000 Hz (16000 bytes a second).
std::vector<std::uint8_t> monoWav(std::uint32_t sampleCount, std::uint8_t fill) {
    const std::uint32_t dataBytes = sampleCount * 2;
    std::vector<std::uint8_t> b;
    // Takes exactly four characters, which is why "fmt " needs its trailing space.
    const auto text = [&](const char* s) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(s[i])); };
    // Shifting puts the low byte first, as RIFF wants, whatever the byte order of the machine.
    const auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    const auto u16 = [&](std::uint16_t v) { b.push_back(static_cast<std::uint8_t>(v)); b.push_back(static_cast<std::uint8_t>(v >> 8)); };
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
    // data header make 36, plus the samples.
    text("RIFF"); u32(36 + dataBytes); text("WAVE");
    text("fmt "); u32(16); u16(1); u16(1); u32(8000); u32(16000); u16(2); u16(16);
    text("data"); u32(dataBytes);
    b.resize(b.size() + dataBytes, fill);
    return b;
}

TEST(HeadlessServices, ClockStartsAwayFromZeroAndEveryReadTakesAMicrosecond) {
    HeadlessPlatform p;
    const double first = p.clock();
    EXPECT_GE(first, 1000.0);
    EXPECT_LT(first, 1000.001);
    EXPECT_NEAR(p.clock() - first, 1e-6, 1e-9);
    p.sleepMs(250);
    // Two reads lie between `first` and this one, each a microsecond, on top of the 250 ms slept.
    EXPECT_NEAR(p.clock() - first, 0.250002, 1e-9);
    p.sleepMs(0);
    p.sleepMs(-5);
    // Three clock reads plus 250000 us of sleep; sleeping zero or a negative time moves nothing.
    EXPECT_EQ(p.elapsedUs(), 250003);
}

TEST(HeadlessServices, PassingTheTimeLimitThrowsFromSleepAndClock) {
    HeadlessPlatform p;
    p.setTimeLimitMs(100);
    p.sleepMs(100);  // reaching the limit is allowed
    // The read itself costs a microsecond, which carries the time from exactly 100000 us past the
    // limit.
    EXPECT_THROW(p.clock(), VirtualTimeLimitReached);
    EXPECT_THROW(p.sleepMs(1), VirtualTimeLimitReached);
    // EXPECT_THROW does not hand over the exception, so its limitMs is checked through a catch.
    try {
        p.sleepMs(15);
        FAIL() << "no throw";
    } catch (const VirtualTimeLimitReached& limit) {
        EXPECT_EQ(limit.limitMs, 100);
    }
    // Queries without time still answer.
    EXPECT_EQ(p.pointer().x, -1);
}

TEST(HeadlessServices, AudioPlayerRunsOnVirtualTime) {
    TempFolder folder;
    const std::string path = folder.file("take.wav");
    const std::vector<std::uint8_t> bytes = monoWav(8000, 0x11);  // 1000 ms
    writeBytes(path, bytes);

    HeadlessPlatform p;
    EXPECT_EQ(p.audioLengthMs(), 0.0);
    ASSERT_EQ(p.audioOpen(path, LinkPolicy::Follow), 0);
    EXPECT_DOUBLE_EQ(p.audioLengthMs(), 1000.0);
    EXPECT_EQ(p.audioPositionMs(), 0.0);
    p.audioPlay();
    p.sleepMs(250);
    // Exact comparison works because this test never reads the clock, so time moves by the sleeps
    // alone.
    EXPECT_DOUBLE_EQ(p.audioPositionMs(), 250.0);
    p.sleepMs(2000);
    EXPECT_DOUBLE_EQ(p.audioPositionMs(), 1000.0);  // held at the end

    // Played again from the start, stopped half-way: the position stays where it stopped.
    p.audioPlay();
    p.sleepMs(400);
    p.audioStop();
    p.sleepMs(300);
    EXPECT_DOUBLE_EQ(p.audioPositionMs(), 400.0);

    // Each play keeps the file's bytes as they were then.
    writeBytes(path, monoWav(4000, 0x22));
    // The path now holds 4000 samples, so the length must come from the new file: 4000 / 8000 Hz =
    // 500 ms.
    ASSERT_EQ(p.audioOpen(path, LinkPolicy::Follow), 0);  // reopening closes the old one
    EXPECT_DOUBLE_EQ(p.audioLengthMs(), 500.0);
    p.audioPlay();
    p.audioClose();
    EXPECT_EQ(p.audioLengthMs(), 0.0);
    EXPECT_EQ(p.audioPositionMs(), 0.0);

    // Closing the player keeps the record of what was played.
    const auto& played = p.playedFiles();
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].path, path);
    EXPECT_EQ(played[0].bytes, bytes);
    // The file was overwritten after this play, so a record that read the path late would hold the
    // 0x22 bytes instead.
    EXPECT_EQ(played[1].bytes, bytes);
    EXPECT_EQ(played[2].bytes, monoWav(4000, 0x22));
    EXPECT_EQ(played[0].startedAtUs, 0);
    // The second play began after sleeps of 250 and 2000 ms.
    EXPECT_EQ(played[1].startedAtUs, 2250 * 1000);
}

TEST(HeadlessServices, AudioOpenFailsOnFilesItCannotMeasure) {
    TempFolder folder;
    // This file exists but has no RIFF header, unlike the missing one, so both ways of failing are
    // covered.
    writeBytes(folder.file("text.wav"), {'h', 'e', 'l', 'l', 'o'});
    HeadlessPlatform p;
    for (const std::string& path : {folder.file("missing.wav"), folder.file("text.wav")}) {
        SCOPED_TRACE(path);
        EXPECT_NE(p.audioOpen(path, LinkPolicy::Follow), 0);
        EXPECT_EQ(p.audioLengthMs(), 0.0);
        p.audioPlay();  // nothing open: nothing played
    }
    EXPECT_TRUE(p.playedFiles().empty());

    // A link is followed only when asked for.
    writeBytes(folder.file("take.wav"), monoWav(8000, 0x11));
    ASSERT_EQ(::symlink(folder.file("take.wav").c_str(), folder.file("link.wav").c_str()), 0);
    EXPECT_NE(p.audioOpen(folder.file("link.wav"), LinkPolicy::Refuse), 0);
    EXPECT_EQ(p.audioLengthMs(), 0.0);
    EXPECT_EQ(p.audioOpen(folder.file("link.wav"), LinkPolicy::Follow), 0);
    // Refuse still opens a regular file, so the failure above comes from the link and not from the
    // policy alone.
    EXPECT_EQ(p.audioOpen(folder.file("take.wav"), LinkPolicy::Refuse), 0);
}

TEST(HeadlessServices, DialogsTakeQueuedAnswersThenCancel) {
    HeadlessPlatform p;
    p.queueDialogAnswer("/data/song.wav");
    // An empty answer is a cancel that takes its own place in the queue, ahead of the cancels
    // given once the queue is empty.
    p.queueDialogAnswer("");
    FileDialogRequest open;
    open.title = "Datei öffnen";
    open.initialFolder = "/data/";
    FileDialogRequest save;
    save.save = true;
    save.title = "Speichern";
    EXPECT_EQ(p.fileDialog(open), "/data/song.wav");
    EXPECT_EQ(p.fileDialog(save), "");
    EXPECT_EQ(p.fileDialog(open), "");  // queue used up: cancel
    // Requests are recorded even when no answer was queued for them.
    ASSERT_EQ(p.dialogRequests().size(), 3u);
    EXPECT_FALSE(p.dialogRequests()[0].save);
    EXPECT_EQ(p.dialogRequests()[0].title, "Datei öffnen");
    EXPECT_EQ(p.dialogRequests()[0].initialFolder, "/data/");
    EXPECT_TRUE(p.dialogRequests()[1].save);
}

TEST(HeadlessServices, AvailableMemoryIsASettingLimitedTo32Bits) {
    HeadlessPlatform p;
    EXPECT_EQ(p.availableMemoryBytes(), 4294967295u);
    p.setAvailableMemoryBytes(53u * 1024 * 1024);
    EXPECT_EQ(p.availableMemoryBytes(), 53u * 1024 * 1024);
    p.setAvailableMemoryBytes(5'000'000'000u);
    // The value is capped, not wrapped: cutting 5000000000 to 32 bits would give 705032704.
    EXPECT_EQ(p.availableMemoryBytes(), 4294967295u);
    p.schedule(TimelineEvent::memory(100, 9'999'999));
    p.sleepMs(100);
    EXPECT_EQ(p.availableMemoryBytes(), 9'999'999u);
}

TEST(HeadlessServices, EnvironmentAndFoldersAreSettings) {
    HeadlessPlatform p;
    EXPECT_EQ(p.environment("HOME"), std::nullopt);  // never the real environment
    p.setEnvironment("TEMP", "/out/tmp");
    p.setEnvironment("EMPTY", "");
    EXPECT_EQ(p.environment("TEMP"), "/out/tmp");
    // A variable set to nothing is still set, and differs from the nullopt of an unknown name.
    EXPECT_EQ(p.environment("EMPTY"), "");
    // Names are matched with their case.
    EXPECT_EQ(p.environment("temp"), std::nullopt);
    p.setProgramFolder("/opt/melodraxium/");
    p.setConfigFolder("/out/config/");
    EXPECT_EQ(p.programFolder(), "/opt/melodraxium/");
    EXPECT_EQ(p.configFolder(), "/out/config/");
}

TEST(HeadlessServices, RandomNumbersRepeatForTheSameSeed) {
    HeadlessPlatform a, b;
    std::vector<double> first;
    for (int i = 0; i < 1000; ++i) {
        const double v = a.random();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
        // Neither platform has been seeded yet, so the starting sequence is fixed too.
        EXPECT_EQ(v, b.random());
        first.push_back(v);
    }
    EXPECT_NE(first[0], first[1]);
    a.seedRandom(1234.5);
    b.seedRandom(1234.5);
    const double x = a.random();
    EXPECT_EQ(x, b.random());
    // The seeds differ only after the decimal point, so a generator that cut them to whole numbers
    // would fail here.
    b.seedRandom(1234.75);
    a.seedRandom(1234.5);
    // Seeding again restarts the sequence, however many numbers were drawn before.
    EXPECT_EQ(a.random(), x);
    EXPECT_NE(b.random(), x);
}

TEST(HeadlessServices, CursorAndTitleAreRemembered) {
    HeadlessPlatform p;
    EXPECT_EQ(p.cursor(), SystemCursor::Arrow);
    p.setCursor(SystemCursor::Wait);
    p.setCursor(SystemCursor::Crosshair);
    EXPECT_EQ(p.cursor(), SystemCursor::Crosshair);
    // The history holds the cursors that were set, without the Arrow it started with.
    EXPECT_EQ(p.cursorHistory(), (std::vector<SystemCursor>{SystemCursor::Wait, SystemCursor::Crosshair}));
    p.setWindowTitle("A");
    p.setWindowTitle(" M E L O D R A X I U M");
    EXPECT_EQ(p.windowTitle(), " M E L O D R A X I U M");
    EXPECT_EQ(p.titleHistory().size(), 2u);
}

}  // namespace
}  // namespace melo
