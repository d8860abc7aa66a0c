// The audio player of the headless backend: it plays nothing, but reports the length of a WAV
// file from its header and a position that runs with virtual time, and it remembers every
// file that was played together with its bytes at that moment.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace melo {

struct PlayedFile {
    std::string path;
    std::vector<std::uint8_t> bytes;  // the whole file as the player opened it
    std::int64_t startedAtUs = 0;     // virtual time since the start
};

class VirtualAudioPlayer {
public:
    // Error codes of open.
    static constexpr int kCannotRead = 1;  // missing, unreadable, or not a WAV file we can measure

    // Closes what is open, then opens `path` (not through a link with LinkPolicy::Refuse) and
    // reads it; 0 on success.
    int open(const std::string& path, LinkPolicy links = LinkPolicy::Follow);
    void close();
    bool isOpen() const { return open_; }
    const std::string& path() const { return path_; }

    double lengthMs() const { return open_ ? lengthMs_ : 0.0; }
    // All times are virtual microseconds since the start.
    void play(std::int64_t nowUs);
    void stop(std::int64_t nowUs);
    double positionMs(std::int64_t nowUs) const;
    bool playing(std::int64_t nowUs) const;

    const std::vector<PlayedFile>& played() const { return played_; }

private:
    bool open_ = false;
    std::string path_;
    double lengthMs_ = 0.0;
    std::vector<std::uint8_t> bytes_;  // the open file
    bool running_ = false;
    std::int64_t startedAtUs_ = 0;
    double stoppedAtMs_ = 0.0;  // the position kept once stopped
    std::vector<PlayedFile> played_;
};

}  // namespace melo
