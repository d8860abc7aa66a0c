/*
 * Feeds parseAccompanimentHeader with WAV bytes written by sox, built chunk by chunk or filled at
 * random, and checks the outcome and the fields it returns. Positions in the header count from 1,
 * while the byte vectors here count from 0. The data chunk can be reached by walking from chunk to
 * chunk, with a callback for bytes behind the head, or by a plain text search when the walk cannot
 * get there; the tests tell the two apart by the data size found. Tests on the sox file share one
 * copy of its bytes and must call REQUIRE_SOX before they touch it.
 */
#include "audio/accompaniment_header.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>

#include "audio/wav_format.h"
#include "tests/audio/wav_test_files.h"

namespace melo {

using Outcome = AccompanimentHeader::Outcome;

// googletest finds this printer through the namespace of the enum's class, so it has to stand in
// melo itself; inside the unnamed namespace below it would not be found.
static void PrintTo(Outcome o, std::ostream* os) {
    *os << (o == Outcome::Ok ? "Ok" : o == Outcome::NotRiffWave ? "NotRiffWave" : "ChunkMissing");
}

namespace {

using namespace melo::wavtest;

// A stereo 16-bit file written by sox, once per test program.
const std::vector<std::uint8_t>& soxStereo() {
    // The folder is declared before the bytes because their initialiser writes into it. Both are
    // set up on the first call; if sox fails, the exception leaves the bytes unset and the next
    // call tries again.
    static TempFolder folder;
    static const std::vector<std::uint8_t> bytes = [] {
        const std::string path = folder.file("stereo.wav");
        if (!sox("-n -r 44100 -b 16 -c 2 " + quoted(path) + " synth 0.5 sine 300 sine 500"))
            throw std::runtime_error("sox could not write the stereo file");
        return readBytes(path);
    }();
    return bytes;
}

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: in a
// helper it would leave the helper only, and the test would run on.
#define REQUIRE_SOX() \
    if (!soxAvailable()) GTEST_SKIP() << "sox is not installed: tests on sox-written files skipped"

// Cuts a file to the length a parser would be handed as its first bytes; a shorter file stays
// whole. The argument is a copy, so the shared sox bytes are not touched.
std::vector<std::uint8_t> head(std::vector<std::uint8_t> bytes) {
    if (bytes.size() > kAccompanimentHeaderBytes) bytes.resize(kAccompanimentHeaderBytes);
    return bytes;
}

TEST(AccompanimentHeader, StereoSoxFile) {
    REQUIRE_SOX();
    const std::vector<std::uint8_t>& file = soxStereo();
    const AccompanimentHeader h = parseAccompanimentHeader(head(file));
    ASSERT_EQ(h.outcome, Outcome::Ok);
    // The RIFF tag, its size and WAVE fill positions 1 to 12, so "fmt " is at 13. Its 8 bytes of
    // tag and size and 16 of fields put "data" at 13 + 24 = 37, and the samples start 8 later, at
    // 45.
    EXPECT_EQ(h.riffPos, 1);
    EXPECT_EQ(h.fmtPos, 13);
    EXPECT_EQ(h.dataPos, 37);
    EXPECT_EQ(h.channels, 2.0f);
    EXPECT_EQ(h.sampleRate, 44100);
    EXPECT_EQ(h.bitsPerSample, 16);
    EXPECT_EQ(h.dataStart, 45);
    // Half a second at 44100 Hz is 22050 frames, each of two channels with 2 bytes.
    EXPECT_EQ(h.dataBytes, 22050 * 4);
    EXPECT_EQ(file.size(), 44u + 22050 * 4);
}

TEST(AccompanimentHeader, RiffMayStandAnywhereInTheFirstBytes) {
    REQUIRE_SOX();
    // 300 filler bytes in front move each position by 300, for example 45 to 345, while the data
    // size stays as it was.
    std::vector<std::uint8_t> file(300, 0xAB);
    file.insert(file.end(), soxStereo().begin(), soxStereo().end());
    const AccompanimentHeader h = parseAccompanimentHeader(head(file));
    ASSERT_EQ(h.outcome, Outcome::Ok);
    EXPECT_EQ(h.riffPos, 301);
    EXPECT_EQ(h.fmtPos, 313);
    EXPECT_EQ(h.dataStart, 345);
    EXPECT_EQ(h.dataBytes, 22050 * 4);

    // Behind the first 7000 bytes it is not looked for.
    std::vector<std::uint8_t> late(7000, 0);
    late.insert(late.end(), soxStereo().begin(), soxStereo().end());
    EXPECT_EQ(parseAccompanimentHeader(head(late)).outcome, Outcome::NotRiffWave);
}

TEST(AccompanimentHeader, MissingTagsAndTheirOutcomes) {
    const std::vector<std::uint8_t> valid = riffFile({textChunk("fmt ", std::string(16, '\x01')),
                                                      textChunk("data", "abcd")});
    // Spoils one letter of a tag; the offset counts from 0, so "data" at position 37 is offset 36.
    // Changing only the case, "fmt " to "Fmt ", is enough to lose the tag.
    auto with = [&valid](std::size_t offset, char c) {
        std::vector<std::uint8_t> b = valid;
        b[offset] = static_cast<std::uint8_t>(c);
        return b;
    };
    // "data" that stands only in front of "fmt " does not count.
    const std::vector<std::uint8_t> dataBeforeFmt = riffFile(
        {textChunk("data", "abcd"), textChunk("fmt ", std::string(16, '\x01')), textChunk("LIST", "xx")});
    struct Case { const char* what; std::vector<std::uint8_t> bytes; Outcome expected; };
    // In the last row the file has 12 + 12 + 8 = 32 bytes and F is 13, so the bits per sample at
    // position 35 lie past the end although both tags are present.
    const Case cases[] = {
        {"valid", valid, Outcome::Ok},
        {"empty", {}, Outcome::NotRiffWave},
        {"no RIFF", with(0, 'X'), Outcome::NotRiffWave},
        {"RIFF without WAVE", with(8, 'X'), Outcome::NotRiffWave},
        {"no fmt", with(12, 'F'), Outcome::ChunkMissing},
        {"no data", with(36, 'D'), Outcome::ChunkMissing},
        {"data only before fmt", dataBeforeFmt, Outcome::ChunkMissing},
        // The file ends before the bits per sample at F + 22 (the data chunk is inside).
        {"fmt fields cut off", riffFile({textChunk("fmt ", "abcd"), Chunk{"data", {}}}),
         Outcome::ChunkMissing},
    };
    for (const Case& c : cases) EXPECT_EQ(parseAccompanimentHeader(c.bytes).outcome, c.expected) << c.what;
}

TEST(AccompanimentHeader, TheChunkWalkSkipsADataTextInsideAnotherChunk) {
    // A LIST of tags that holds the text "data" and a huge number behind it, in front of the
    // real data chunk.
    std::string tags = "INFOICMT";
    // The lengths are given because a plain literal would end at its first zero byte. The ICMT
    // size 16 covers exactly the false "data", its 4 size bytes and the 8 letters, so the tag is
    // well formed.
    tags += std::string("\x10\x00\x00\x00", 4) + "data" + std::string("\xF0\xFF\xFF\xFF", 4) + "xxxxxxxx";
    const std::vector<std::uint8_t> samples(4000, 0x22);
    auto fileWithList = [&](std::size_t padding) {
        std::string list = tags + std::string(padding, ' ');
        return std::vector<Chunk>{textChunk("fmt ", std::string("\x01\x00\x02\x00\x44\xAC\x00\x00"
                                                                 "\x10\xB1\x02\x00\x04\x00\x10\x00", 16)),
                                  textChunk("LIST", list), Chunk{"data", samples}};
    };
    struct Case { const char* what; std::size_t padding; bool withFile; };
    for (const Case& k : {Case{"inside the first bytes", 0, false}, Case{"data chunk behind them", 9000, true}}) {
        SCOPED_TRACE(k.what);
        const std::vector<Chunk> chunks = fileWithList(k.padding);
        const std::vector<std::uint8_t> file = riffFile(chunks);
        // Takes a position counted from 1 and clamps both ends to the file, so a request past the
        // end gives fewer bytes or none.
        const FileBytesAt bytesAt = [&file](std::int64_t pos, std::size_t count) {
            const auto from = std::min(file.size(), static_cast<std::size_t>(pos - 1));
            const auto to = std::min(file.size(), from + count);
            return std::vector<std::uint8_t>(file.begin() + static_cast<long>(from), file.begin() + static_cast<long>(to));
        };
        const AccompanimentHeader h = parseAccompanimentHeader(head(file), k.withFile ? bytesAt : FileBytesAt{});
        ASSERT_EQ(h.outcome, Outcome::Ok);
        EXPECT_EQ(h.dataPos, chunkPosition(chunks, "data"));
        EXPECT_EQ(h.dataBytes, 4000);
        EXPECT_EQ(h.channels, 2.0f);
        EXPECT_EQ(h.sampleRate, 44100);
        EXPECT_EQ(h.bitsPerSample, 16);
    }
    // Without a look behind the first bytes the walk cannot reach the data chunk: the text
    // search is all there is, and it finds the text inside the LIST.
    const std::vector<std::uint8_t> far = riffFile(fileWithList(9000));
    const AccompanimentHeader h = parseAccompanimentHeader(head(far));
    ASSERT_EQ(h.outcome, Outcome::Ok);
    // The 4 bytes behind the false "data" are taken as a signed number, here -16, and the outcome
    // is still Ok: Ok alone does not vouch for the size.
    EXPECT_EQ(h.dataBytes, static_cast<std::int32_t>(0xFFFFFFF0u));
}

TEST(AccompanimentHeader, EveryTruncationIsHandled) {
    REQUIRE_SOX();
    // RIFF at 1, WAVE at 9, fmt fields up to position 36, the data size up to 44.
    for (std::size_t n = 0; n <= 60; ++n) {
        const std::vector<std::uint8_t> prefix(soxStereo().begin(), soxStereo().begin() + static_cast<long>(n));
        // WAVE ends at position 12 and the data size at 44, so those are the shortest lengths for
        // each step. From 44 on the outcome is Ok even with no samples behind the header.
        const Outcome expected = n < 12 ? Outcome::NotRiffWave : n < 44 ? Outcome::ChunkMissing : Outcome::Ok;
        EXPECT_EQ(parseAccompanimentHeader(prefix).outcome, expected) << n << " bytes";
    }
}

TEST(AccompanimentHeader, RandomBytesNeverCrash) {
    // The fixed seed gives the same byte sequences on each run, so a failure can be repeated.
    std::mt19937 rng(777);
    const char* const tags[] = {"RIFF", "WAVE", "fmt ", "data"};
    int ok = 0;
    for (int i = 0; i < 20000; ++i) {
        std::vector<std::uint8_t> bytes(rng() % 100);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        for (int t = 0; t < 5 && bytes.size() >= 4; ++t)
            std::copy_n(tags[t % 4], 4, bytes.begin() + static_cast<long>(rng() % (bytes.size() - 3)));
        // Done after the loose tags are strewn in, so none of them can overwrite this pair. The
        // pair needs 12 bytes, so a vector of 12 leaves only the start 0.
        if (i % 2 == 0 && bytes.size() >= 12) {  // often a correct RIFF ... WAVE somewhere
            const std::size_t at = rng() % (bytes.size() - 11);
            std::copy_n("RIFF", 4, bytes.begin() + static_cast<long>(at));
            std::copy_n("WAVE", 4, bytes.begin() + static_cast<long>(at + 8));
        }
        const AccompanimentHeader h = parseAccompanimentHeader(bytes);
        if (h.outcome != Outcome::Ok) continue;
        ++ok;
        ASSERT_TRUE(riff::tagAt(bytes, h.riffPos, "RIFF"));
        ASSERT_TRUE(riff::tagAt(bytes, h.riffPos + 8, "WAVE"));
        ASSERT_GE(h.fmtPos, h.riffPos);
        ASSERT_GE(h.dataPos, h.fmtPos);
        // F + 23 is the second byte of the bits per sample and D + 7 the last byte of the data
        // size. Positions count from 1, so being at most the size means the field was read inside
        // the vector.
        ASSERT_LE(static_cast<std::size_t>(h.fmtPos + 23), bytes.size());
        ASSERT_LE(static_cast<std::size_t>(h.dataPos + 7), bytes.size());
    }
    // Without this the loop could skip each input and pass with nothing checked.
    EXPECT_GT(ok, 0);
}

}  // namespace
}  // namespace melo
