/*
 * Imitates playback by arithmetic: open measures and reads the file, play notes a start time, and
 * the position follows from the time each caller passes in. Closing keeps the log of played files.
 */
#include "platform/headless/virtual_audio_player.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/wav_probe.h"

namespace melo {

int VirtualAudioPlayer::open(const std::string& path, LinkPolicy links) {
    close();
    const int fd = openForPlaying(path, links);
    if (fd < 0) return kCannotRead;
    const std::optional<WavProbe> probe = probeWavDescriptor(fd);
    struct stat info {};
    if (probe && ::fstat(fd, &info) == 0) bytes_ = readAt(fd, 0, static_cast<std::size_t>(info.st_size));
    ::close(fd);
    // Tested only after the descriptor is closed, so a failed probe does not leak it.
    if (!probe) return kCannotRead;
    open_ = true;
    path_ = path;
    lengthMs_ = probe->lengthMs;
    return 0;
}

void VirtualAudioPlayer::close() {
    open_ = false;
    running_ = false;
    path_.clear();
    bytes_.clear();
    lengthMs_ = 0.0;
    stoppedAtMs_ = 0.0;
}

void VirtualAudioPlayer::play(std::int64_t nowUs) {
    if (!open_) return;
    running_ = true;
    startedAtUs_ = nowUs;
    PlayedFile record;
    record.path = path_;
    record.startedAtUs = nowUs;
    record.bytes = bytes_;
    played_.push_back(std::move(record));
}

void VirtualAudioPlayer::stop(std::int64_t nowUs) {
    if (!running_) return;
    // Must precede clearing running_, or positionMs would return the old stopped position.
    stoppedAtMs_ = positionMs(nowUs);
    running_ = false;
}

double VirtualAudioPlayer::positionMs(std::int64_t nowUs) const {
    if (!open_) return 0.0;
    if (!running_) return stoppedAtMs_;
    // Started at 2000000 and asked at 3500000, this gives 1500 ms, or the length if that is
    // shorter.
    return std::min(static_cast<double>(nowUs - startedAtUs_) / 1000.0, lengthMs_);
}

bool VirtualAudioPlayer::playing(std::int64_t nowUs) const {
    return running_ && positionMs(nowUs) < lengthMs_;
}

}  // namespace melo
