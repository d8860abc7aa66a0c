// Reading a work file's samples in blocks: the values the loader puts into the work track, for
// any stretch, with 0 outside the track and where the file ends early.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "audio/work_file_blocks.h"
#include "tests/audio/wav_test_files.h"

namespace melo {
namespace {

// 60 bytes of header (anything), then the samples little-endian, then `tail` further bytes.
std::vector<std::uint8_t> fileWith(const std::vector<std::int16_t>& samples, std::vector<std::uint8_t> tail = {}) {
    std::vector<std::uint8_t> bytes(60, 0xAB);
    for (const std::int16_t s : samples) {
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
    bytes.insert(bytes.end(), tail.begin(), tail.end());
    return bytes;
}

std::vector<std::int16_t> readOf(const WorkFileBlocks& file, long first, long length) {
    std::vector<std::int16_t> out(static_cast<std::size_t>(length), 7);
    file.read(first, length, out.data());
    return out;
}

TEST(WorkFileBlocks, ReadsEveryStretchWithZerosOutsideTheTrack) {
    std::vector<std::int16_t> samples;
    for (int k = 0; k < 5000; ++k) samples.push_back(static_cast<std::int16_t>(k * 13 - 32000));
    samples[1] = -1, samples[2] = 32767, samples[3] = -32768;
    wavtest::TempFolder folder;
    const std::string path = folder.file("take.wav");
    wavtest::writeBytes(path, fileWith(samples));
    WorkFileBlocks file;
    ASSERT_TRUE(file.open(path, 61, 5000));
    EXPECT_EQ(readOf(file, 0, 5000), samples);
    EXPECT_EQ(readOf(file, 1, 3), (std::vector<std::int16_t>{-1, 32767, -32768}));
    // Before the start and past the end the track reads 0.
    std::vector<std::int16_t> around(10, 0);
    around[3] = samples[0], around[4] = samples[1];
    EXPECT_EQ(readOf(file, -3, 5), std::vector<std::int16_t>(around.begin(), around.begin() + 5));
    EXPECT_EQ(readOf(file, 4998, 4), (std::vector<std::int16_t>{samples[4998], samples[4999], 0, 0}));
    EXPECT_EQ(readOf(file, 6000, 3), std::vector<std::int16_t>(3, 0));
    // A track counted shorter than the data ends there.
    WorkFileBlocks shorter;
    ASSERT_TRUE(shorter.open(path, 61, 10));
    EXPECT_EQ(readOf(shorter, 8, 4), (std::vector<std::int16_t>{samples[8], samples[9], 0, 0}));
    // From several threads at once.
    std::vector<std::vector<std::int16_t>> parts(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) threads.emplace_back([&, t] { parts[static_cast<std::size_t>(t)] = readOf(file, t * 1250, 1250); });
    for (std::thread& t : threads) t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(parts[static_cast<std::size_t>(t)],
                  std::vector<std::int16_t>(samples.begin() + t * 1250, samples.begin() + (t + 1) * 1250));
}

TEST(WorkFileBlocks, AFileEndingEarlyLeavesTheMissingSamplesZero) {
    // The header promises 8 samples; the file holds 3 and a half.
    wavtest::TempFolder folder;
    const std::string path = folder.file("cut.wav");
    wavtest::writeBytes(path, fileWith({100, -200, 300}, {0x55}));
    WorkFileBlocks file;
    ASSERT_TRUE(file.open(path, 61, 8));
    EXPECT_EQ(readOf(file, 0, 8), (std::vector<std::int16_t>{100, -200, 300, 0, 0, 0, 0, 0}));
    EXPECT_EQ(readOf(file, 3, 2), (std::vector<std::int16_t>{0, 0}));
    // No data start: a silent track, as the loader leaves it.
    WorkFileBlocks noData;
    ASSERT_TRUE(noData.open(path, 0, 8));
    EXPECT_EQ(readOf(noData, 0, 3), std::vector<std::int16_t>(3, 0));
    EXPECT_FALSE(WorkFileBlocks().open(folder.file("missing.wav"), 61, 8));
}

}  // namespace
}  // namespace melo
