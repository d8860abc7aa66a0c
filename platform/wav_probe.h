// A lenient RIFF/WAVE reader for the audio players of both backends: where the samples are,
// in which format, and how long the file claims to be. It never reads past the end of the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace melo {

struct WavProbe {
    int formatTag = 0;      // 1 PCM, 3 IEEE float, 0xFFFE extensible (sub-format in `subFormat`)
    int subFormat = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    int blockAlign = 0;
    std::uint32_t byteRate = 0;
    std::uint64_t dataOffset = 0;     // byte position of the first sample byte (0-based)
    std::uint64_t declaredBytes = 0;  // size the data chunk declares
    std::uint64_t presentBytes = 0;   // what the file really holds of it
    double lengthMs = 0.0;            // declaredBytes / byteRate, in milliseconds
};

// Opens a file for a player: with LinkPolicy::Refuse a link under its name is not followed
// (the open fails). The descriptor, or -1.
int openForPlaying(const std::string& path, LinkPolicy links);

// Reads the header of a WAV file. Empty when the file cannot be read, is not RIFF/WAVE, or
// lacks a "fmt " or "data" chunk or a byte rate.
std::optional<WavProbe> probeWavFile(const std::string& path);
// The same through an open descriptor (read with pread; its offset is left alone).
std::optional<WavProbe> probeWavDescriptor(int fd);

// `count` bytes from byte `offset` of an open file; fewer where it ends, empty on an error.
std::vector<std::uint8_t> readAt(int fd, std::uint64_t offset, std::size_t count);

// The same on bytes already in memory (the file's first bytes; `fileSize` is its full length).
std::optional<WavProbe> probeWavBytes(const std::uint8_t* bytes, std::size_t count,
                                      std::uint64_t fileSize);

}  // namespace melo
