#include "platform/sdl/sdl_audio_player.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <unistd.h>

#include <fstream>

#include "platform/sdl/alsa_messages.h"
#include "platform/wav_probe.h"

namespace melo::sdl {

SdlAudioPlayer::SdlAudioPlayer(std::function<double()> clockSeconds, bool useDevice)
    : clock_(std::move(clockSeconds)), useDevice_(useDevice) {}

SdlAudioPlayer::~SdlAudioPlayer() {
    close();
    if (audioInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int SdlAudioPlayer::open(const std::string& path, LinkPolicy links) {
    close();
    const int fd = openForPlaying(path, links);
    if (fd < 0) return kCannotRead;
    const std::optional<WavProbe> probe = probeWavDescriptor(fd);
    if (!probe) {
        ::close(fd);
        return kCannotRead;
    }
    if (!playableFormat(*probe)) {
        ::close(fd);
        return kUnsupportedFormat;
    }
    const std::vector<std::uint8_t> data =
        readAt(fd, probe->dataOffset, static_cast<std::size_t>(probe->presentBytes));
    ::close(fd);
    if (data.size() != probe->presentBytes) return kCannotRead;

    std::optional<PlayableAudio> playable = makePlayable(*probe, data.data(), data.size());
    if (!playable) return kUnsupportedFormat;
    audio_ = std::move(*playable);
    lengthMs_ = probe->lengthMs;
    open_ = true;
    return 0;
}

void SdlAudioPlayer::play() {
    if (!open_) return;
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);  // waits for a running fill to end
    stoppedAtMs_ = 0.0;
    playing_ = true;
    lastPlayUsedDevice_ = device_ != 0 || openDevice();
    playStartSeconds_ = clock_();
    if (!lastPlayUsedDevice_) return;
    {
        std::lock_guard lock(mutex_);
        framesTaken_ = 0;
        framesAtLastFill_ = 0;
        lastFillTicks_ = 0;  // nothing taken yet
        firstFillTicks_ = 0;
    }
    SDL_PauseAudioDevice(device_, 0);
}

double SdlAudioPlayer::positionMs() {
    if (!playing_) return stoppedAtMs_;
    const double position =
        device_ != 0 ? devicePositionMs() : (clock_() - playStartSeconds_) * 1000.0;
    if (position < lengthMs_) return std::max(0.0, position);
    // Played to the end.
    pauseDevice();
    playing_ = false;
    stoppedAtMs_ = lengthMs_;
    return lengthMs_;
}

void SdlAudioPlayer::stop() {
    if (!playing_) return;
    stoppedAtMs_ = positionMs();
    playing_ = false;
    pauseDevice();
}

void SdlAudioPlayer::close() {
    stop();
    closeDevice();
    open_ = false;
    lengthMs_ = 0.0;
    stoppedAtMs_ = 0.0;
    audio_ = PlayableAudio{};
}

bool SdlAudioPlayer::openDevice() {
    if (!useDevice_ || deviceUnavailable_ || audio_.bytes.empty()) return false;
    if (!audioInitialised_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            deviceUnavailable_ = true;
            return false;
        }
        audioInitialised_ = true;
        silenceAlsaMessages();
    }
    SDL_AudioSpec wanted{};
    wanted.freq = audio_.sampleRate;
    wanted.format = audio_.format;
    wanted.channels = static_cast<Uint8>(audio_.channels);
    // About 20 ms per buffer at any rate: short enough for a close position, long enough not
    // to starve.
    wanted.samples = audio_.sampleRate > 96000 ? 4096 : audio_.sampleRate > 48000 ? 2048 : 1024;
    wanted.callback = &SdlAudioPlayer::fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    // No changes allowed: SDL converts to whatever the hardware takes, and the callback keeps
    // handing over the file's own bytes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
    if (device_ == 0) {
        // Not retried: without a sound card every attempt fails the same way.
        deviceUnavailable_ = true;
        return false;
    }
    deviceFrames_ = obtained.samples;
    return true;
}

// Stopping only pauses the device: closing it waits for SDL's audio thread to wind down
// (a few buffers long), which the program should not feel on every stop. The device is
// closed with the file.
void SdlAudioPlayer::pauseDevice() {
    if (device_ != 0) SDL_PauseAudioDevice(device_, 1);
}

void SdlAudioPlayer::closeDevice() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

void SDLCALL SdlAudioPlayer::fill(void* self, Uint8* stream, int length) {
    auto& player = *static_cast<SdlAudioPlayer*>(self);
    const std::size_t frameBytes = static_cast<std::size_t>(player.audio_.frameBytes());
    const std::size_t total = player.audio_.bytes.size();
    std::lock_guard lock(player.mutex_);
    player.framesAtLastFill_ = player.framesTaken_;
    player.lastFillTicks_ = SDL_GetPerformanceCounter();
    if (player.firstFillTicks_ == 0) player.firstFillTicks_ = player.lastFillTicks_;
    const std::uint64_t offset = player.framesTaken_ * frameBytes;
    const std::size_t wanted = static_cast<std::size_t>(length);
    const std::size_t copied =
        offset < total ? std::min(wanted, total - static_cast<std::size_t>(offset)) : 0;
    if (copied > 0) std::memcpy(stream, player.audio_.bytes.data() + offset, copied);
    // After the end: silence (0x80 for unsigned 8-bit samples).
    std::memset(stream + copied, player.audio_.format == AUDIO_U8 ? 0x80 : 0, wanted - copied);
    player.framesTaken_ += wanted / frameBytes;
}

std::uint64_t SdlAudioPlayer::firstFillTicks() {
    std::lock_guard lock(mutex_);
    return firstFillTicks_;
}

double SdlAudioPlayer::devicePositionMs() {
    std::uint64_t frames, ticks;
    {
        std::lock_guard lock(mutex_);
        frames = framesAtLastFill_;
        ticks = lastFillTicks_;
    }
    // Until the device first asks for samples nothing is heard. What it asked for last is
    // being heard now; move on by the time since, at most one buffer, so a stalled device
    // does not run the position away.
    if (ticks == 0) return 0.0;
    const double rate = audio_.sampleRate;
    const double sinceFill = static_cast<double>(SDL_GetPerformanceCounter() - ticks) /
                             static_cast<double>(SDL_GetPerformanceFrequency());
    const double moved = std::min(sinceFill, deviceFrames_ / rate);
    return (static_cast<double>(frames) / rate + moved) * 1000.0;
}

}  // namespace melo::sdl
