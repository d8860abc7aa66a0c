// The real platform: an SDL2 window showing the canvas, SDL keyboard, mouse, cursors and
// audio, desktop file dialogs, and the Linux facts the program asks for.
//
// Everything runs on the calling thread. Input events are taken in during every sleep and
// every input query; at those moments the canvas is also shown when it changed and is not
// locked. Unlocking the canvas shows it at once.
#pragma once

#include <SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/button_latch.h"
#include "platform/canvas.h"
#include "platform/platform.h"
#include "platform/sdl/key_buffer.h"
#include "platform/sdl/sdl_audio_player.h"

namespace melo {

// SDL could not give the program its window.
class SdlStartError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SdlPlatform final : public Platform {
public:
    // Opens the window at `scale` (1 to 4); for 0 at `savedScale` when its window fits the
    // desktop's usable area, else at the largest scale that fits in 90 % of it (see
    // startWindowScale). Throws SdlStartError.
    explicit SdlPlatform(int scale = 0, int savedScale = 0);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    double clock() override;
    void sleepMs(int ms) override;
    std::int64_t wallClockSeconds() override;
    double random() override;
    void seedRandom(double seed) override;

    PointerState pointer() override;
    void movePointer(int x, int y) override;

    bool keyHeld(int scanCode) override;
    std::string readKey() override;
    bool keyAvailable() override;

    void setCursor(SystemCursor cursor) override;
    void setWindowTitle(const std::string& utf8Title) override;
    void present() override;
    int stepWindowScale() override;
    int windowScale() const { return scale_; }

    int audioOpen(const std::string& path, LinkPolicy links) override;
    double audioLengthMs() override;
    void audioPlay() override;
    double audioPositionMs() override;
    void audioStop() override;
    void audioClose() override;

    std::string fileDialog(const FileDialogRequest& request) override;

    std::uint32_t availableMemoryBytes() override;
    std::optional<std::string> environment(const std::string& name) override;
    std::string programFolder() override;
    std::string configFolder() override;

    Canvas& canvas() override { return canvas_; }

    // The X11 window id (0 on other video drivers), for tools that address the window.
    unsigned long nativeWindowId() const;
    // The audio player behind the audio calls, for measurements of what the device was given.
    sdl::SdlAudioPlayer& audioPlayer() { return audio_; }

private:
    // Takes in pending events and shows the canvas if it changed. Input queries may come in
    // tight loops between drawing calls, so frames shown by queries are at least a few
    // milliseconds apart, and so are the looks at new events that queries take; sleeps always
    // take in events and show.
    void service(bool query);
    void pumpEvents();
    void handleEvent(const SDL_Event& event);
    // Shows what changed in the canvas since the last frame shown: only the changed rectangle
    // is converted and sent to the window, and nothing when the pixels and the palette are
    // the same (a redraw of unchanged text).
    void showCanvas();
    void reshowWindow();  // shows the last frame again (after the window was covered)
    // The width and height of the desktop's usable area (without panels) on the window's display.
    SDL_Rect usableArea() const;

    Canvas canvas_;
    SDL_Window* window_ = nullptr;
    int scale_ = 1;  // every canvas pixel a scale_ x scale_ square of the window
    SDL_Surface* frame_ = nullptr;  // the canvas as 32-bit pixels, over frameBuffer_
    std::vector<std::uint32_t> frameBuffer_;
    std::uint64_t shownVersion_ = ~std::uint64_t{0};
    std::vector<std::uint8_t> shownPixels_;  // the canvas as last shown
    std::array<Rgb, 256> shownPalette_{};
    SDL_Surface* shownSurface_ = nullptr;  // the window surface the last frame went to
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastQueryShown_{};
    std::chrono::steady_clock::time_point lastPump_{};

    sdl::KeyBuffer keys_;
    bool discardTyped_ = false;  // while a desktop dialog has the keyboard
    ButtonLatch buttonLatch_;
    int wheel_ = 0;

    std::mt19937_64 random_;
    std::array<SDL_Cursor*, 5> cursors_{};
    SystemCursor cursor_ = SystemCursor::Arrow;

    sdl::SdlAudioPlayer audio_;
};

}  // namespace melo
