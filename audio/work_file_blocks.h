// The samples of a work file read in blocks straight from the file, for a pass over a track too
// long to be worth holding whole. Sample k (from 0) is what loadWorkSamples puts at index k + 1
// of the work track: the 16-bit little-endian value at byte dataStart + 2k (1-based), and 0 where
// the file ends before it (half a sample at the end counts as missing).
#pragma once

#include <cstdint>
#include <string>

namespace melo {

class WorkFileBlocks {
public:
    WorkFileBlocks() = default;
    ~WorkFileBlocks();
    WorkFileBlocks(const WorkFileBlocks&) = delete;
    WorkFileBlocks& operator=(const WorkFileBlocks&) = delete;

    // Opens the file for samples 0 .. sampleCount - 1 of the data chunk at dataStart (1-based).
    // False when it cannot be opened.
    bool open(const std::string& path, std::int32_t dataStart, long sampleCount);

    long sampleCount() const { return count_; }

    // dest[0 .. length - 1] = samples first .. first + length - 1, 0 outside 0 .. sampleCount - 1
    // and where the file gives none. Safe to call from several threads at once.
    void read(long first, long length, std::int16_t* dest) const;

private:
    int fd_ = -1;
    std::int64_t dataOffset_ = 0;  // file offset of sample 0
    long count_ = 0;
};

}  // namespace melo
