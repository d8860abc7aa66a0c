// The audio player: one WAV file at a time, played from its start through an SDL audio device
// opened with the file's own rate, channels and (where SDL has it) sample format.
//
// The device is opened on the first play, paused by stop and at the end, and closed with the
// file (a device left open keeps taking silence). The position is the player's own count of
// what the device has taken, moved on by the time since the device last asked for samples;
// SDL's queue figures are not used (they read wrong after a clear). Without a usable audio
// device the player plays silently by the clock, so the program behaves the same on a machine
// without a sound card.
#pragma once

#include <SDL_audio.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/sdl/audio_samples.h"

namespace melo::sdl {

class SdlAudioPlayer {
public:
    // Error codes of open().
    static constexpr int kCannotRead = 1;         // missing, unreadable or not a WAV file
    static constexpr int kUnsupportedFormat = 2;  // a WAV file in a format it cannot play

    // `clockSeconds` times the silent playback; `useDevice` false never touches SDL audio.
    explicit SdlAudioPlayer(std::function<double()> clockSeconds, bool useDevice = true);
    ~SdlAudioPlayer();
    SdlAudioPlayer(const SdlAudioPlayer&) = delete;
    SdlAudioPlayer& operator=(const SdlAudioPlayer&) = delete;

    // Closes any open file first and reads the file through one descriptor (not through a link
    // with LinkPolicy::Refuse). Returns 0 or an error code; on error nothing is open.
    int open(const std::string& path, LinkPolicy links = LinkPolicy::Follow);
    // The length the file declares (data size / byte rate), 0 when nothing is open.
    double lengthMs() const { return lengthMs_; }
    void play();  // from the start
    // 0 before the first play, the length once played to the end; frozen by stop().
    double positionMs();
    void stop();
    void close();

    // Whether the current or last playback went to an audio device (false: silent).
    bool playingThroughDevice() const { return lastPlayUsedDevice_; }
    // SDL_GetPerformanceCounter() when the device first asked for samples of the current or
    // last playback; 0 before it did (and for silent playback). For latency measurements.
    std::uint64_t firstFillTicks();

private:
    static void SDLCALL fill(void* self, Uint8* stream, int length);
    bool openDevice();
    void pauseDevice();
    void closeDevice();
    double devicePositionMs();

    std::function<double()> clock_;
    bool useDevice_;
    bool audioInitialised_ = false;
    bool deviceUnavailable_ = false;

    bool open_ = false;
    double lengthMs_ = 0.0;
    PlayableAudio audio_;

    bool playing_ = false;
    bool lastPlayUsedDevice_ = false;
    double playStartSeconds_ = 0.0;  // silent playback
    double stoppedAtMs_ = 0.0;

    SDL_AudioDeviceID device_ = 0;
    int deviceFrames_ = 0;  // frames per device buffer

    // Shared with SDL's audio thread.
    std::mutex mutex_;
    std::uint64_t framesTaken_ = 0;        // frames handed to the device, silence after the end included
    std::uint64_t framesAtLastFill_ = 0;   // framesTaken_ when the device last asked
    std::uint64_t lastFillTicks_ = 0;      // SDL_GetPerformanceCounter() then; 0 before the first
    std::uint64_t firstFillTicks_ = 0;     // the same at the first fill since play()
};

}  // namespace melo::sdl
