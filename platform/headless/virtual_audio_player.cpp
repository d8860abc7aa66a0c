#include "platform/headless/virtual_audio_player.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/wav_probe.h"

namespace melo {

int VirtualAudioPlayer::open(const std::string& path) {
    close();
    const std::optional<WavProbe> probe = probeWavFile(path);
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
    std::ifstream in(path_, std::ios::binary);
    record.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    played_.push_back(std::move(record));
}

void VirtualAudioPlayer::stop(std::int64_t nowUs) {
    if (!running_) return;
    stoppedAtMs_ = positionMs(nowUs);
    running_ = false;
}

double VirtualAudioPlayer::positionMs(std::int64_t nowUs) const {
    if (!open_) return 0.0;
    if (!running_) return stoppedAtMs_;
    return std::min(static_cast<double>(nowUs - startedAtUs_) / 1000.0, lengthMs_);
}

bool VirtualAudioPlayer::playing(std::int64_t nowUs) const {
    return running_ && positionMs(nowUs) < lengthMs_;
}

}  // namespace melo
