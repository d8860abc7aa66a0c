/*
 * Checks how WAV headers are accepted or refused, how samples are loaded into the work track, and
 * how headers are written. Bytes built by hand or written by sox go through checkWorkHeader, which
 * fills app.workTrack and the message lines. loadWorkSamples then reads the file using the data
 * position and size left in app.workTrack, so the check has to come first. File positions kept in
 * the track count from 1, while the offsets given to put16 and put32 count from 0. Tests that need
 * sox skip themselves when it is not installed.
 */
#include "audio/wav_format.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <random>

#include "state/app_state.h"
#include "platform/cp437.h"
#include "platform/headless/headless_platform.h"
#include "tests/audio/wav_test_files.h"

namespace melo {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the namespace
// of HeaderRejection, outside the unnamed one. With it, a failed comparison shows a name instead
// of a number.
static void PrintTo(HeaderRejection r, std::ostream* os) {
    // The enum value is used directly as the index, so the names must stand in the order of the
    // enumerators and grow with them.
    static const char* const names[] = {"None",    "NotRiff", "NoFmt",    "NoData",
                                        "NotMono", "BadRate", "Not16Bit", "NoMemory"};
    *os << names[static_cast<int>(r)];
}

namespace {

using namespace melo::literals;
using namespace melo::wavtest;

// A macro rather than a function, because GTEST_SKIP returns from the function it stands in;
// inside a helper it would end only the helper and the test would run on. The caller supplies the
// closing semicolon.
#define REQUIRE_SOX() \
    if (!soxAvailable()) GTEST_SKIP() << "sox is not installed: tests on sox-written files skipped"

// The largest 32-bit value, so that the memory check does not interfere with cases about other
// fields.
constexpr std::uint32_t kPlentyOfMemory = 4294967295u;
const std::string kPresetLine1 = "Problem mit der zu bearbeitenden Audiodatei."_cp437;
const std::string kUntouched = "(line 3 not set)";

// --- Files built by hand (byte by byte, independent of buildWavHeader) ------------------------

Chunk fmtChunk(std::int16_t channels, std::int32_t rate, std::int16_t bits, std::size_t extraBytes = 0) {
    Chunk c{"fmt ", std::vector<std::uint8_t>(16 + extraBytes, 0)};
    // Block align and byte rate are derived as a real writer would derive them: mono at 16 bits
    // gives 1 * 16 / 8 = 2, and 44100 * 2 = 88200 bytes per second. Negative or zero channel
    // counts simply wrap into the unsigned fields, which lets tests build such headers.
    const auto blockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    put16(c.body, 0, 1);
    put16(c.body, 2, static_cast<std::uint16_t>(channels));
    put32(c.body, 4, static_cast<std::uint32_t>(rate));
    put32(c.body, 8, static_cast<std::uint32_t>(rate) * blockAlign);
    put16(c.body, 12, blockAlign);
    put16(c.body, 14, static_cast<std::uint16_t>(bits));
    return c;
}

// Samples are stored low byte first, as WAV requires: -2 is 0xFFFE and becomes FE FF.
Chunk dataChunk(const std::vector<std::int16_t>& samples) {
    Chunk c{"data", {}};
    for (std::int16_t s : samples) {
        c.body.push_back(static_cast<std::uint8_t>(s));
        c.body.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    return c;
}

// Samples that differ from their neighbours and include negative values and both extremes.
std::vector<std::int16_t> pattern(std::size_t count) {
    std::vector<std::int16_t> s(count);
    // The product is cut to 16 bits: index 0 gives 12345, index 3 gives 36102, which is stored as
    // -29434. The step is odd, so the formula repeats a value only after 65536 samples, and a load
    // that is shifted by a sample or swaps bytes shows up.
    for (std::size_t k = 0; k < count; ++k) s[k] = static_cast<std::int16_t>(k * 7919 + 12345);
    if (count > 2) s[1] = -32768, s[2] = 32767;
    return s;
}

// A 44-byte header: "fmt " with these fields and a data chunk declaring dataBytes.
std::vector<std::uint8_t> plainHeader(std::int16_t channels, std::int32_t rate, std::int16_t bits,
                                      std::int32_t dataBytes) {
    std::vector<std::uint8_t> h = riffFile({fmtChunk(channels, rate, bits), Chunk{"data", {}}});
    // Offset 40 is the size field of the data chunk: 12 bytes of RIFF start, 24 of fmt chunk and 4
    // of tag. The size is only declared and no audio follows, which is enough for the header check
    // and allows sizes of gigabytes.
    put32(h, 40, static_cast<std::uint32_t>(dataBytes));
    return h;
}

// --- Files written by sox, generated once into one temp folder --------------------------------

class SoxFiles {
public:
    // The function-local static is built on the first call and then shared by all tests, so each
    // format is written by sox once per run and the files last until the program ends.
    static SoxFiles& get() {
        static SoxFiles files;
        return files;
    }
    // A sweep of `seconds` in the given sox output format ("-r 44100 -b 16 -c 1" ...).
    std::string make(const std::string& format, double seconds = 0.25) {
        // The duration is part of the key, so the same format at 0.25 s and at 9 s gives two
        // files.
        const std::string key = format + " " + std::to_string(seconds);
        auto it = made_.find(key);
        if (it != made_.end()) return it->second;
        // Entries are never removed from the map and one is added only after sox succeeded, so its
        // size is a number no earlier file has.
        const std::string path = folder.file("sox" + std::to_string(made_.size()) + ".wav");
        if (!sox("-n " + format + " " + quoted(path) + " synth " + std::to_string(seconds) +
                 " sine 200-3000"))
            throw std::runtime_error("sox could not write " + format);
        return made_[key] = path;
    }
    TempFolder folder;

private:
    std::map<std::string, std::string> made_;
};

const char* const kSoxMono44 = "-r 44100 -b 16 -c 1";

// Fixture for checking and loading. The platform is declared before the AppState that refers to
// it, so it is built first and destroyed last. Only the message lines are reset between checks;
// the fields of workTrack carry over from one check to the next within a test.
class WavCheck : public ::testing::Test {
protected:
    HeadlessPlatform platform;
    AppState app{platform};
    TempFolder temp;

    HeaderRejection check(const std::vector<std::uint8_t>& bytes,
                          std::uint32_t memory = kPlentyOfMemory) {
        app.messages.line1 = kPresetLine1;
        app.messages.line2.clear();
        app.messages.line3 = kUntouched;
        return checkWorkHeader(app, bytes, memory);
    }
    HeaderRejection checkFile(const std::string& path, std::uint32_t memory = kPlentyOfMemory) {
        // The result of readFileHead is dereferenced untested, so the path must name a readable
        // file. The check sees at most the first kWorkHeaderBytes bytes, as opposed to check(),
        // which gets whatever vector it is handed.
        return check(*readFileHead(path, kWorkHeaderBytes), memory);
    }
    // Checks and loads a file; false (with a test failure) when it is not accepted.
    bool checkAndLoad(const std::string& path) {
        const HeaderRejection r = checkFile(path);
        EXPECT_EQ(r, HeaderRejection::None) << path;
        // The order matters: the loader takes dataStart and dataBytes from the fields that the
        // check has just filled. After a rejection it is not called at all.
        return r == HeaderRejection::None && loadWorkSamples(app, path);
    }
    // workTrack.samples[1..sampleCount] against `expected`, and the guard entries.
    void expectTrack(const std::vector<std::int16_t>& expected) {
        // The track holds one unused entry, the samples, and 500 zeros behind them. For 1000
        // samples that is a size of 1501: index 0, samples at 1 to 1000, guards at 1001 to 1500.
        // The sizes are asserted first because the comparisons below would otherwise run past the
        // end of the vector.
        const WorkTrack& t = app.workTrack;
        ASSERT_EQ(t.sampleCount, static_cast<std::int32_t>(expected.size()));
        ASSERT_EQ(t.samples.size(), expected.size() + 501);
        EXPECT_EQ(t.samples[0], 0);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), t.samples.begin() + 1));
        EXPECT_TRUE(std::all_of(t.samples.begin() + 1 + static_cast<long>(expected.size()),
                                t.samples.end(), [](std::int16_t s) { return s == 0; }));
    }
};

// --- Duration -------------------------------------------------------------------------------

TEST(WavDuration, EightSecondsToTwentyMinutesPass) {
    // Both limits belong to the accepted range: 8000 ms and 1200000 ms pass, and a thousandth of a
    // millisecond outside either is refused, so the value must not be rounded before comparing.
    struct Case { double ms; DurationCheck expected; };
    for (const Case& c : {Case{0.0, DurationCheck::TooShort}, Case{7999.0, DurationCheck::TooShort},
                          Case{7999.999, DurationCheck::TooShort}, Case{8000.0, DurationCheck::Accept},
                          Case{1200000.0, DurationCheck::Accept},
                          Case{1200000.001, DurationCheck::TooLong}})
        EXPECT_EQ(checkWorkDuration(c.ms), c.expected) << c.ms;
}

TEST(WavDuration, RejectionLinesEndTheProgram) {
    MessageLines lines;
    lines.line2 = "old";
    setDurationRejectionLines(lines, DurationCheck::TooShort);
    EXPECT_EQ(lines.line1, "Datei ist zu kurz.  8 Sekunden minimal.");
    EXPECT_EQ(lines.line2, "");
    EXPECT_EQ(lines.line3, "Das Programm wird beendet.");
    setDurationRejectionLines(lines, DurationCheck::TooLong);
    EXPECT_EQ(lines.line1, "Datei ist zu lang.  20 Minuten maximal.");
    EXPECT_EQ(lines.line3, "Das Programm wird beendet.");

    MessageLines kept;
    kept.line1 = "a", kept.line2 = "b", kept.line3 = "c";
    // An accepted duration must leave all three lines as they were, so the function may be called
    // without testing the result first.
    setDurationRejectionLines(kept, DurationCheck::Accept);
    EXPECT_EQ(kept.line1 + kept.line2 + kept.line3, "abc");
}

// --- Header fields and messages -------------------------------------------------------------

TEST_F(WavCheck, AcceptedHeaderFillsTheFieldsAndLeavesTheMessage) {
    ASSERT_EQ(check(plainHeader(1, 44100, 16, 123456)), HeaderRejection::None);
    const WorkTrack& t = app.workTrack;
    EXPECT_EQ(t.channels, 1.0f);
    EXPECT_EQ(t.sampleRate, 44100);
    EXPECT_EQ(t.bitsPerSample, 16);
    // Positions count from 1: the header takes 44 bytes, so the first data byte is number 45.
    EXPECT_EQ(t.dataStart, 45);
    EXPECT_EQ(t.dataBytes, 123456);
    EXPECT_EQ(t.sampleCount, 0) << "derived sizes are the caller's";
    EXPECT_EQ(app.messages.line1, kPresetLine1);
    EXPECT_EQ(app.messages.line2, "");
    EXPECT_EQ(app.messages.line3, kUntouched);
}

TEST_F(WavCheck, EachRejectionHasItsLinesWaitAndScreenClearing) {
    std::vector<std::uint8_t> notRiff = plainHeader(1, 44100, 16, 100);
    // Each of the four damaged headers has one byte of one tag changed. The last two only change
    // the case of a letter, "Fmt " and "Data", so tags must be compared with case.
    notRiff[3] = 'X';
    std::vector<std::uint8_t> notWave = plainHeader(1, 44100, 16, 100);
    notWave[11] = 'X';
    std::vector<std::uint8_t> noFmt = plainHeader(1, 44100, 16, 100);
    noFmt[12] = 'F';
    std::vector<std::uint8_t> noData = plainHeader(1, 44100, 16, 100);
    noData[36] = 'D';
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint32_t memory;
        HeaderRejection expected;
        std::string line2, line3;
        int waitMs;
        bool clears;
    };
    // The first four rejections, where the structure of the file is wrong, clear the screen; the
    // four about properties of a readable file do not. In the last case 9'999'999 bytes are one
    // short of the 10'000'000 that are held in reserve.
    const Case cases[] = {
        {"RIFX", notRiff, kPlentyOfMemory, HeaderRejection::NotRiff,
         "Die Audiodatei beginnt nicht wie vorgeschrieben.", "Datei ist vermutlich nicht RIFF WAVE.",
         12000, true},
        {"no WAVE", notWave, kPlentyOfMemory, HeaderRejection::NotRiff,
         "Die Audiodatei beginnt nicht wie vorgeschrieben.", "Datei ist vermutlich nicht RIFF WAVE.",
         12000, true},
        {"no fmt", noFmt, kPlentyOfMemory, HeaderRejection::NoFmt, "",
         "fmt Chunk mit einfacher Suche nicht auffindbar.", 10000, true},
        {"no data", noData, kPlentyOfMemory, HeaderRejection::NoData, "", "Data-Chunk fehlt.", 10000,
         true},
        {"stereo", plainHeader(2, 44100, 16, 100), kPlentyOfMemory, HeaderRejection::NotMono,
         "MELODRAXIUM nimmt nur MONO.", "Beispiel: Solospur aus Mehrspur-Projekt.", 12000, false},
        {"22050 Hz", plainHeader(1, 22050, 16, 100), kPlentyOfMemory, HeaderRejection::BadRate, "",
         "Samplerate ist 22 kHz. Leider nur 44 - 96 kHz erlaubt.", 12000, false},
        {"8 bit", plainHeader(1, 44100, 8, 100), kPlentyOfMemory, HeaderRejection::Not16Bit, "",
         "Quantisierung nur 16 Bit erlaubt", 12000, false},
        {"no memory", plainHeader(1, 44100, 16, 100), 9'999'999, HeaderRejection::NoMemory, "",
         "Speicherplatz des PC (RAM) zu klein.", 12000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(check(c.bytes, c.memory), c.expected);
        EXPECT_EQ(app.messages.line1, kPresetLine1);
        EXPECT_EQ(app.messages.line2, toCp437(c.line2));
        EXPECT_EQ(app.messages.line3, toCp437(c.line3));
        // Wait and clearing depend on the rejection value alone, so they are asked for with the
        // expected value and not with the state left in app.
        EXPECT_EQ(headerRejectionWaitMs(c.expected), c.waitMs);
        EXPECT_EQ(headerRejectionClearsScreen(c.expected), c.clears);
    }
    EXPECT_FALSE(headerRejectionClearsScreen(HeaderRejection::None));
}

TEST_F(WavCheck, SampleRateLimitsAndTheKilohertzText) {
    struct Case { std::int32_t rate; bool accepted; const char* kHz; };
    // The range accepted is 43000 to 98100 Hz inclusive, wider than the 44 to 96 kHz the message
    // names. The text shows whole kilohertz rounded down: 42999 gives 42 and 999 gives 0. For
    // -1500 it gives -2, where an integer division that cuts toward zero would give -1.
    for (const Case& c : {Case{42999, false, "42"}, Case{43000, true, ""}, Case{44100, true, ""},
                          Case{96000, true, ""}, Case{98100, true, ""}, Case{98101, false, "98"},
                          Case{22050, false, "22"}, Case{0, false, "0"}, Case{999, false, "0"},
                          Case{192000, false, "192"}, Case{-1500, false, "-2"}}) {
        SCOPED_TRACE(c.rate);
        const HeaderRejection r = check(plainHeader(1, c.rate, 16, 100));
        if (c.accepted) {
            EXPECT_EQ(r, HeaderRejection::None);
        } else {
            EXPECT_EQ(r, HeaderRejection::BadRate);
            EXPECT_EQ(app.messages.line3,
                      std::string("Samplerate ist ") + c.kHz + " kHz. Leider nur 44 - 96 kHz erlaubt.");
        }
    }
}

TEST_F(WavCheck, OnlyExactlyOneChannelPasses) {
    // The field is read as a signed 16-bit number: -1 is stored as FF FF and must come back as
    // -1.0, not 65535.0. It is kept in the track even though the file is refused.
    for (std::int16_t channels : {0, -1, 2, 3, -32768}) {
        EXPECT_EQ(check(plainHeader(channels, 44100, 16, 100)), HeaderRejection::NotMono) << channels;
        EXPECT_EQ(app.workTrack.channels, static_cast<float>(channels));
    }
    EXPECT_EQ(check(plainHeader(1, 44100, 16, 100)), HeaderRejection::None);
}

TEST_F(WavCheck, ChecksRunInOrderAndKeepWhatWasRead) {
    // Stereo is refused before the rate and the bits are looked at.
    EXPECT_EQ(check(plainHeader(2, 22050, 8, 100)), HeaderRejection::NotMono);
    // That header breaks three rules at once, so the message shows which check came first.
    EXPECT_EQ(app.messages.line2, "MELODRAXIUM nimmt nur MONO.");
    // The rate before the bits, the bits before the memory.
    EXPECT_EQ(check(plainHeader(1, 22050, 8, 100), 0), HeaderRejection::BadRate);
    // With no memory at all and 8-bit samples, two rules are broken; the bits have to be reported.
    EXPECT_EQ(check(plainHeader(1, 44100, 8, 100), 0), HeaderRejection::Not16Bit);

    // A late rejection keeps every field that was read.
    ASSERT_EQ(check(plainHeader(1, 22050, 16, 5000)), HeaderRejection::BadRate);
    // The rate is refused here, yet the bits and the data position and size are filled in, so they
    // are read before the rate is judged. A caller must not take filled fields as a sign of
    // acceptance.
    EXPECT_EQ(app.workTrack.channels, 1.0f);
    EXPECT_EQ(app.workTrack.sampleRate, 22050);
    EXPECT_EQ(app.workTrack.bitsPerSample, 16);
    EXPECT_EQ(app.workTrack.dataStart, 45);
    EXPECT_EQ(app.workTrack.dataBytes, 5000);
}

TEST_F(WavCheck, MemoryMustHoldTwiceTheDataBesidesTheReserve) {
    struct Case { std::uint32_t memory; std::int32_t dataBytes; HeaderRejection expected; };
    // The rule is that free memory less 10'000'000 holds twice the data. At the 32-bit maximum
    // 4284967295 bytes remain: 2 * 2142483647 = 4284967294 fits, one byte more of data needs
    // 4284967296 and does not. The arithmetic must not wrap: the lowest negative size read as
    // unsigned is 2147483648, whose double is 0 in 32 bits and would pass, and less memory than
    // the reserve would turn into a huge remainder.
    for (const Case& c : {
             // 53 MB: 43 MB left over the reserve, enough for two arrays of 21.5 MB.
             Case{53'000'000, 21'500'000, HeaderRejection::None},
             Case{53'000'000, 21'500'001, HeaderRejection::NoMemory},
             Case{53'000'000, 30'000'000, HeaderRejection::NoMemory},
             Case{10'000'000, 0, HeaderRejection::None},
             Case{9'999'999, 0, HeaderRejection::NoMemory},
             Case{0, 0, HeaderRejection::NoMemory},
             Case{kPlentyOfMemory, 2'142'483'647, HeaderRejection::None},
             Case{kPlentyOfMemory, 2'142'483'648, HeaderRejection::NoMemory},
             // A negative size taken as unsigned is beyond any memory.
             Case{kPlentyOfMemory, 2'147'483'647, HeaderRejection::NoMemory},
             Case{kPlentyOfMemory, -2, HeaderRejection::NoMemory},
             Case{kPlentyOfMemory, -2'147'483'647 - 1, HeaderRejection::NoMemory},
         }) {
        EXPECT_EQ(check(plainHeader(1, 44100, 16, c.dataBytes), c.memory), c.expected)
            << c.memory << " bytes free, " << c.dataBytes << " bytes of data";
    }
}

// --- Finding the chunks ---------------------------------------------------------------------

TEST_F(WavCheck, FormatChunkOnlyDirectlyOrBehindOneOrTwoChunks) {
    const Chunk fmt = fmtChunk(1, 44100, 16);
    const Chunk data = dataChunk(pattern(10));
    // The length 18 is given explicitly because the text contains zero bytes, at which a string
    // built from the bare literal would end.
    const Chunk list = textChunk("LIST", std::string("INFOISFT\x06\0\0\0sox ok", 18));
    const Chunk odd = textChunk("JUNK", "12345");                      // odd: padded in the file
    struct Case { const char* what; std::vector<Chunk> chunks; HeaderRejection expected; };
    // The search tries fmt at the start and then steps over at most two chunks. In the odd case
    // the first chunk starts at offset 12 and declares 5 bytes, so the next is looked for at 12 +
    // 8 + 5 = 25, while the fmt tag stands at 26 behind the pad byte.
    const Case cases[] = {
        {"fmt first", {fmt, data}, HeaderRejection::None},
        {"one chunk in front", {list, fmt, data}, HeaderRejection::None},
        {"two chunks in front", {list, list, fmt, data}, HeaderRejection::None},
        {"three chunks in front", {list, list, list, fmt, data}, HeaderRejection::NoFmt},
        // Sizes are taken as they stand: the pad byte behind an odd chunk is not skipped.
        {"odd-sized chunk in front", {odd, fmt, data}, HeaderRejection::NoFmt},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> file = riffFile(c.chunks);
        EXPECT_EQ(check(file), c.expected) << c.what;
        if (c.expected == HeaderRejection::None) {
            // chunkPosition counts from 1 like dataStart, and the tag and size take 8 bytes: in
            // the plain layout 37 + 8 = 45.
            EXPECT_EQ(app.workTrack.dataStart, chunkPosition(c.chunks, "data") + 8) << c.what;
        }
    }

    // A size that jumps past the end (or would overflow 32 bits) ends the search.
    for (std::uint32_t size : {0xFFFFFFFFu, 0xFFFFFFF0u, 0x7FFFFFFFu, 60000u}) {
        std::vector<std::uint8_t> file = riffFile({list, fmt, data});
        put32(file, 16, size);
        EXPECT_EQ(check(file), HeaderRejection::NoFmt) << size;
    }
}

TEST_F(WavCheck, DataChunkIsTheFirstOneReachedThroughTheChunks) {
    const Chunk fmt = fmtChunk(1, 44100, 16);
    const Chunk data = dataChunk(pattern(10));
    // Text "data" inside a chunk in front of the real data chunk.
    const Chunk listWithData = textChunk("LIST", std::string("INFOICMT\x0c\0\0\0", 12) + "datadata1234");
    // Here the pad byte does count, unlike in front of fmt: the chunk starts at offset 36 and its
    // 9 bytes end at 53, but the real data tag is expected at 54. The text "data" inside it, at
    // offset 48, must not be taken.
    const Chunk oddWithData = textChunk("LIST", "INFOdata!");  // 9 bytes and a pad byte
    struct Case { const char* what; std::vector<Chunk> chunks; };
    const Case cases[] = {
        {"LIST with the text data", {fmt, listWithData, data}},
        {"odd-sized chunk with the text data", {fmt, oddWithData, data}},
        {"18-byte fmt", {fmtChunk(1, 44100, 16, 2), data}},
        {"40-byte fmt and fact", {fmtChunk(1, 44100, 16, 24), textChunk("fact", "1234"), data}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(check(riffFile(c.chunks)), HeaderRejection::None) << c.what;
        EXPECT_EQ(app.workTrack.dataStart, chunkPosition(c.chunks, "data") + 8) << c.what;
        // Ten samples of 2 bytes. The size confirms the position: had the text inside a LIST been
        // taken for the chunk, the characters behind it would have been read as the size.
        EXPECT_EQ(app.workTrack.dataBytes, 20) << c.what;
    }

    // A broken fmt size ends the walk; then the text "data" behind a 16-byte body is taken.
    std::vector<std::uint8_t> brokenFmtSize = riffFile({fmt, data});
    put32(brokenFmtSize, 16, 0xFFFFFFFFu);
    ASSERT_EQ(check(brokenFmtSize), HeaderRejection::None);
    EXPECT_EQ(app.workTrack.dataStart, 45);

    // A data chunk beyond the bytes read is missing; so is one whose size is cut off.
    const std::string big = temp.file("late-data.wav");
    // The real data tag stands at offset 36 + 8 + 70000 = 70044, behind the part of the file that
    // checkFile reads.
    writeBytes(big, riffFile({fmt, Chunk{"JUNK", std::vector<std::uint8_t>(70000, 0)}, data}));
    EXPECT_EQ(checkFile(big), HeaderRejection::NoData);
    std::vector<std::uint8_t> cut = riffFile({fmt, data});
    // 42 bytes leave the data tag whole at offsets 36 to 39 but only two of the four size bytes.
    cut.resize(42);
    EXPECT_EQ(check(cut), HeaderRejection::NoData);
}

// The rejection for the first n bytes of a file with "fmt " at fmtPos and "data" at dataPos,
// given what the whole file gets.
HeaderRejection expectedForPrefix(std::int64_t n, std::int64_t fmtPos, std::int64_t dataPos,
                                  HeaderRejection whole) {
    // Positions count from 1. With fmt at 13 the bits per sample end at byte 36 = 13 + 23, and
    // with data at 37 the size ends at byte 44 = 37 + 7. A prefix one byte shorter lacks part of
    // the field. The tests run from front to back, as the first thing missing decides the
    // rejection.
    if (n < 12) return HeaderRejection::NotRiff;
    if (n < fmtPos + 23) return HeaderRejection::NoFmt;  // up to the bits per sample
    if (n < dataPos + 7) return HeaderRejection::NoData;  // up to the data size
    return whole;
}

TEST_F(WavCheck, EveryTruncationOfASoxFileIsRejectedCleanly) {
    REQUIRE_SOX();
    struct Case { const char* format; HeaderRejection whole; };
    for (const Case& c : {Case{kSoxMono44, HeaderRejection::None},
                          Case{"-r 44100 -e floating-point -b 32 -c 1", HeaderRejection::Not16Bit},
                          Case{"-r 48000 -b 24 -c 1", HeaderRejection::Not16Bit}}) {
        const std::vector<std::uint8_t> file = readBytes(SoxFiles::get().make(c.format));
        const std::vector<Chunk> chunks = chunksOf(file);
        const std::int64_t fmtPos = chunkPosition(chunks, "fmt ");
        const std::int64_t dataPos = chunkPosition(chunks, "data");
        // The prefixes run from the empty file to a few bytes into the audio. As soon as the size
        // field is complete, the answer must be that of the whole file, since missing samples are
        // no matter for the header check.
        for (std::int64_t n = 0; n <= dataPos + 12; ++n) {
            const std::vector<std::uint8_t> prefix(file.begin(), file.begin() + n);
            EXPECT_EQ(check(prefix), expectedForPrefix(n, fmtPos, dataPos, c.whole))
                << c.format << ", first " << n << " bytes";
        }
    }
}

TEST_F(WavCheck, RandomBytesNeverCrashAndNeverPassBadFields) {
    // A fixed seed and a generator whose sequence the C++ standard defines give the same inputs on
    // every run, so a failure can be repeated.
    std::mt19937 rng(20240611);
    auto byte = [&rng] { return static_cast<std::uint8_t>(rng()); };
    const std::vector<std::uint8_t> valid =
        riffFile({textChunk("LIST", "INFOdata"), fmtChunk(1, 44100, 16), dataChunk(pattern(30))});
    const char* const tags[] = {"RIFF", "WAVE", "fmt ", "data", "LIST"};
    int accepted = 0;
    for (int i = 0; i < 30000; ++i) {
        std::vector<std::uint8_t> bytes;
        switch (i % 3) {
            case 0:  // plain garbage
                bytes.resize(rng() % 120);
                for (auto& b : bytes) b = byte();
                break;
            case 1:  // garbage behind a correct start, with tags strewn in
                bytes = {'R', 'I', 'F', 'F', byte(), byte(), byte(), byte(), 'W', 'A', 'V', 'E'};
                bytes.resize(12 + rng() % 150);
                // About one byte in eight is forced to zero on top of the random ones. Zeros in
                // the high bytes of a size field keep the size small, so that more walks stay
                // inside the vector.
                for (std::size_t k = 12; k < bytes.size(); ++k) bytes[k] = byte() % 8 == 0 ? 0 : byte();
                for (int t = 0; t < 6 && bytes.size() >= 16; ++t) {
                    // The start is at most size - 4, so the four tag bytes fit. It may also fall
                    // on the RIFF start and damage it.
                    const std::size_t at = rng() % (bytes.size() - 3);
                    std::copy_n(tags[rng() % 5], 4, bytes.begin() + static_cast<long>(at));
                }
                break;
            default:  // a valid file with a few bytes changed, cut somewhere
                bytes = valid;
                // One to four changes, perhaps twice at the same place. The cut that follows can
                // leave anything from no bytes to the whole file.
                for (int m = 1 + static_cast<int>(rng() % 4); m > 0; --m) bytes[rng() % bytes.size()] = byte();
                bytes.resize(rng() % (bytes.size() + 1));
        }
        // The memory is random too, so the memory check sees many values together with damaged
        // sizes.
        const HeaderRejection r = check(bytes, static_cast<std::uint32_t>(rng()));
        ASSERT_EQ(app.messages.line1, kPresetLine1);
        if (r != HeaderRejection::None) continue;
        ++accepted;
        const WorkTrack& t = app.workTrack;
        ASSERT_EQ(t.channels, 1.0f);
        ASSERT_GE(t.sampleRate, 43000);
        ASSERT_LE(t.sampleRate, 98100);
        ASSERT_EQ(t.bitsPerSample, 16);
        // Whatever route led to the data, the tag must stand directly before the size and the
        // samples, 8 bytes ahead of dataStart.
        ASSERT_TRUE(riff::tagAt(bytes, t.dataStart - 8, "data"));
        ASSERT_EQ(app.messages.line3, kUntouched);
    }
    // Without this count the test would still pass if every input were refused, and the checks on
    // accepted fields would never run.
    EXPECT_GT(accepted, 100) << "the mutations should keep many files acceptable";
}

// --- Files written by sox -------------------------------------------------------------------

TEST_F(WavCheck, FilesWrittenBySox) {
    REQUIRE_SOX();
    struct Case { const char* format; HeaderRejection expected; const char* line3; };
    const Case cases[] = {
        {kSoxMono44, HeaderRejection::None, ""},
        {"-r 96000 -b 16 -c 1", HeaderRejection::None, ""},
        {"-r 98101 -b 16 -c 1", HeaderRejection::BadRate,
         "Samplerate ist 98 kHz. Leider nur 44 - 96 kHz erlaubt."},
        {"-r 42999 -b 16 -c 1", HeaderRejection::BadRate,
         "Samplerate ist 42 kHz. Leider nur 44 - 96 kHz erlaubt."},
        {"-r 22050 -b 16 -c 1", HeaderRejection::BadRate,
         "Samplerate ist 22 kHz. Leider nur 44 - 96 kHz erlaubt."},
        {"-r 44100 -b 16 -c 2", HeaderRejection::NotMono, "Beispiel: Solospur aus Mehrspur-Projekt."},
        {"-r 22050 -b 8 -c 2", HeaderRejection::NotMono, "Beispiel: Solospur aus Mehrspur-Projekt."},
        {"-r 44100 -b 8 -c 1", HeaderRejection::Not16Bit, "Quantisierung nur 16 Bit erlaubt"},
        {"-r 44100 -b 24 -c 1", HeaderRejection::Not16Bit, "Quantisierung nur 16 Bit erlaubt"},
        {"-r 44100 -e floating-point -b 32 -c 1", HeaderRejection::Not16Bit,
         "Quantisierung nur 16 Bit erlaubt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const std::string path = SoxFiles::get().make(c.format);
        const std::vector<Chunk> chunks = chunksOf(readBytes(path));
        // An assertion that fails here ends the test, because the comparisons below depend on
        // fields or texts of the expected kind of result.
        ASSERT_EQ(checkFile(path), c.expected);
        if (c.expected != HeaderRejection::None) {
            EXPECT_EQ(app.messages.line3, c.line3);
            continue;
        }
        EXPECT_EQ(app.workTrack.dataStart, chunkPosition(chunks, "data") + 8);
        // This relies on sox writing the data chunk last; a chunk behind it would make back() the
        // wrong one.
        EXPECT_EQ(static_cast<std::size_t>(app.workTrack.dataBytes), chunks.back().body.size());
    }
    // A file of 9 s needs about 1.6 MB for its two arrays: refused with 11 MB free, taken with 12.
    const std::string nine = SoxFiles::get().make(kSoxMono44, 9.0);
    // The exact need is 10'000'000 + 2 * 793'800 = 11'587'600 bytes, which lies between the two
    // amounts tried.
    EXPECT_EQ(checkFile(nine, 11'000'000), HeaderRejection::NoMemory);
    EXPECT_EQ(checkFile(nine, 12'000'000), HeaderRejection::None);
    EXPECT_EQ(app.workTrack.dataBytes, 9 * 44100 * 2);
}

// --- Loading the samples --------------------------------------------------------------------

using WavLoad = WavCheck;

TEST_F(WavLoad, SamplesOfASoxFileGoToIndicesOneToCount) {
    REQUIRE_SOX();
    const std::string path = SoxFiles::get().make(kSoxMono44, 9.0);
    ASSERT_TRUE(checkAndLoad(path));
    // sox decodes the file on its own, so the expected samples do not come from the code under
    // test.
    expectTrack(samplesAsSoxReadsThem(temp, path));
    EXPECT_EQ(app.workTrack.sampleCount, 9 * 44100);
    const OffsetArray<std::int16_t>& filtered = app.filteredTrack.samples;
    // The filtered track is given 500 zeros on both sides, so for 396900 samples its indices run
    // from -500 to 397400. It is sized by the same load, before any filtering.
    EXPECT_EQ(filtered.first(), -500);
    EXPECT_EQ(filtered.last(), 9 * 44100 + 500);
    EXPECT_TRUE(std::all_of(filtered.at(-500), filtered.at(filtered.last()) + 1,
                            [](std::int16_t s) { return s == 0; }));
}

TEST_F(WavLoad, ExtraChunksAroundASoxFileStillLoadItsSamples) {
    REQUIRE_SOX();
    const std::string original = SoxFiles::get().make(kSoxMono44);
    const std::vector<std::int16_t> expected = samplesAsSoxReadsThem(temp, original);
    const std::vector<Chunk> sox = chunksOf(readBytes(original));
    // The next two lines take the chunks by index, so exactly fmt and data must be there, in that
    // order.
    ASSERT_EQ(sox.size(), 2u);
    const Chunk& fmt = sox[0];
    const Chunk& data = sox[1];
    Chunk fmt18 = fmt;
    fmt18.body.insert(fmt18.body.end(), {0, 0});  // the same fields and an empty extension
    // The inner size 0x10 matches the 16 characters of text, so the LIST is well formed and its
    // word "data" is ordinary content to be stepped over.
    const Chunk listWithData = textChunk("LIST", std::string("INFOICMT\x10\0\0\0", 12) + "no data here....");
    struct Case { const char* what; std::vector<Chunk> chunks; };
    const Case cases[] = {
        {"LIST in front of fmt", {textChunk("LIST", std::string("INFOIART\x02\0\0\0me", 14)), fmt, data}},
        {"LIST with the text data behind fmt", {fmt, listWithData, data}},
        {"odd chunk behind fmt", {fmt, textChunk("JUNK", "odd"), data}},
        {"18-byte fmt", {fmt18, data}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = temp.file("variant.wav");
        writeBytes(path, riffFile(c.chunks));
        // Each variant overwrites the same file and is loaded into the same AppState, so a load
        // also has to replace the samples of the one before.
        ASSERT_TRUE(checkAndLoad(path));
        expectTrack(expected);
        // sox agrees that the variant holds the same samples.
        EXPECT_EQ(samplesAsSoxReadsThem(temp, path), expected);
    }
}

TEST_F(WavLoad, DeclaredDataBeyondTheEndOfTheFileReadsAsZero) {
    const std::vector<std::int16_t> present = pattern(1000);
    std::vector<std::uint8_t> file = riffFile({fmtChunk(1, 44100, 16), dataChunk(present)});
    put32(file, 40, 2 * 1500);  // declares 1500 samples
    file.push_back(0x7F);       // and the file ends in the low byte of sample 1000
    const std::string path = temp.file("short.wav");
    writeBytes(path, file);
    ASSERT_TRUE(checkAndLoad(path));
    std::vector<std::int16_t> expected = present;
    // The 500 missing samples are zeros, and so is the one of which only the low byte 0x7F is
    // present: half a sample must not turn into 127.
    expected.resize(1500, 0);
    expectTrack(expected);
}

TEST_F(WavLoad, OddDataSizeIgnoresTheLastByte) {
    const std::vector<std::int16_t> s = pattern(11);
    std::vector<std::uint8_t> file = riffFile({fmtChunk(1, 44100, 16), dataChunk(s)});
    // 21 / 2 gives 10. The eleventh sample is whole in the file, but the declared size ends in its
    // middle, so it must not be loaded.
    put32(file, 40, 21);  // 10 samples and a half
    const std::string path = temp.file("odd.wav");
    writeBytes(path, file);
    ASSERT_TRUE(checkAndLoad(path));
    expectTrack(std::vector<std::int16_t>(s.begin(), s.begin() + 10));
}

TEST_F(WavLoad, LongFileIsReadWholeAcrossBlocks) {
    // 20 MB of data: more than one read block, ending inside one.
    const std::vector<std::int16_t> s = pattern(10'000'001);
    const std::string path = temp.file("long.wav");
    // The LIST chunk moves the samples from byte 45 to byte 57, so the loader has to start at
    // dataStart and not at a fixed header length.
    writeBytes(path, riffFile({textChunk("LIST", "INFO"), fmtChunk(1, 48000, 16), dataChunk(s)}));
    ASSERT_TRUE(checkAndLoad(path));
    expectTrack(s);
}

// A file without samples passes the header check, because the minimum length is the concern of
// checkWorkDuration. The loader therefore has to cope with a count of 0.
TEST_F(WavLoad, EmptyOrNegativeSizeGivesOnlyGuardEntries) {
    const std::string path = temp.file("empty.wav");
    writeBytes(path, riffFile({fmtChunk(1, 44100, 16), Chunk{"data", {}}}));
    ASSERT_TRUE(checkAndLoad(path));
    expectTrack({});
    app.workTrack.dataBytes = -3;  // never accepted by the check; still no negative count
    ASSERT_TRUE(loadWorkSamples(app, path));
    // Again 501 entries: the unused one and the 500 guards, none of them taken from the samples of
    // an earlier load.
    expectTrack({});
    // Indices -500 to 500 make 1001 entries when there are no samples between the guards.
    EXPECT_EQ(app.filteredTrack.samples.size(), 1001u);
}

TEST_F(WavLoad, UnopenableFileChangesNothing) {
    app.workTrack.dataStart = 45;
    app.workTrack.dataBytes = 100;
    app.workTrack.sampleCount = 7;
    EXPECT_FALSE(loadWorkSamples(app, temp.file("missing.wav")));
    // A failed open must be noticed before any field is changed, so the old count survives and the
    // caller can go on with the track it had.
    EXPECT_EQ(app.workTrack.sampleCount, 7);
    EXPECT_TRUE(app.workTrack.samples.empty());
    EXPECT_FALSE(readFileHead(temp.file("missing.wav"), kWorkHeaderBytes));
}

// --- Writing --------------------------------------------------------------------------------

TEST(WavWrite, HeaderIsTheFixed44ByteLayout) {
    const std::array<std::uint8_t, 44> mono = {
        'R', 'I', 'F', 'F', 0x0C, 0x04, 0x00, 0x00,  // 1000 + 36
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 1, 0,                      // fmt size, PCM, 1 channel
        0x44, 0xAC, 0x00, 0x00,                       // 44100
        0x88, 0x58, 0x01, 0x00,                       // 88200 bytes per second
        2, 0, 16, 0,                                  // block align, bits
        'd', 'a', 't', 'a', 0xE8, 0x03, 0x00, 0x00};  // 1000
    EXPECT_EQ(buildWavHeader(1.0f, 44100, 1000), mono);

    const std::array<std::uint8_t, 44> stereo = {
        'R', 'I', 'F', 'F', 0x24, 0x00, 0x00, 0x80,  // 0x80000000 + 36
        'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
        16, 0, 0, 0, 1, 0, 2, 0,
        0x54, 0x7F, 0x01, 0x00,                       // 98132
        0x50, 0xFD, 0x05, 0x00,                       // 392528
        4, 0, 16, 0,
        'd', 'a', 't', 'a', 0x00, 0x00, 0x00, 0x80};
    // The size is passed as a signed number but written as its bit pattern: the lowest 32-bit
    // value stands for 0x80000000 bytes, and adding 36 has to be done unsigned to give 0x80000024.
    // It is spelled as a difference because 2147483648 does not fit an int before the minus sign
    // is applied.
    EXPECT_EQ(buildWavHeader(2.0f, 98132, -2'147'483'647 - 1), stereo);
}

TEST_F(WavLoad, LoadingAndWritingBackKeepsEverySample) {
    REQUIRE_SOX();
    const std::string original = SoxFiles::get().make("-r 96000 -b 16 -c 1", 1.0);
    ASSERT_TRUE(checkAndLoad(original));
    const WorkTrack& t = app.workTrack;
    // The slice leaves out entry 0 and the 500 guard zeros; written along, they would shift and
    // lengthen the audio.
    const std::vector<std::int16_t> loaded(t.samples.begin() + 1, t.samples.begin() + 1 + t.sampleCount);

    const auto header = buildWavHeader(1.0f, t.sampleRate, t.sampleCount * 2);
    std::vector<std::uint8_t> file(header.begin(), header.end());
    // Only the body is used, since the tag and size of the data chunk are already part of the
    // 44-byte header.
    const std::vector<std::uint8_t> body = dataChunk(loaded).body;
    file.insert(file.end(), body.begin(), body.end());
    const std::string saved = temp.file("saved.wav");
    writeBytes(saved, file);

    // Another tool reads the same samples from both files, and the format it sees is ours.
    EXPECT_EQ(samplesAsSoxReadsThem(temp, saved), samplesAsSoxReadsThem(temp, original));
    EXPECT_EQ(soxOutput("--i -r " + quoted(saved)), "96000\n");
    EXPECT_EQ(soxOutput("--i -c " + quoted(saved)), "1\n");
    // And so do we.
    ASSERT_TRUE(checkAndLoad(saved));
    // The saved file has exactly our 44-byte header, whatever chunks the original had, so its data
    // starts at byte 45.
    EXPECT_EQ(app.workTrack.dataStart, 45);
    expectTrack(loaded);
}

TEST(WavWrite, SoxReadsAStereoFileWithOurHeader) {
    REQUIRE_SOX();
    TempFolder temp;
    // Left and right alternate: three frames of two samples, 12 bytes in all. With a wrong block
    // align or channel count sox would report another number of frames.
    const std::vector<std::int16_t> frames = {100, -100, 200, -200, 32767, -32768};
    const auto header = buildWavHeader(2.0f, 44100, 12);
    std::vector<std::uint8_t> file(header.begin(), header.end());
    const std::vector<std::uint8_t> body = dataChunk(frames).body;
    file.insert(file.end(), body.begin(), body.end());
    const std::string path = temp.file("stereo.wav");
    writeBytes(path, file);
    EXPECT_EQ(soxOutput("--i -c " + quoted(path)), "2\n");
    EXPECT_EQ(soxOutput("--i -s " + quoted(path)), "3\n");  // frames
    EXPECT_EQ(samplesAsSoxReadsThem(temp, path), frames);
}

}  // namespace
}  // namespace melo
