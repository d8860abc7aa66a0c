// The one narrow interface to everything the operating system provides.
//
// The rest of the program never talks to SDL, the clock, the environment or the file dialogs
// directly: it goes through a Platform. The SDL backend (platform/sdl) is the real one; the
// headless backend (platform/headless) runs the same program on a virtual clock with scripted
// input, which is what makes every behaviour testable without a display and without waiting.
//
// Every query and every sleep lets the backend take in pending input events and, while the
// canvas is unlocked and has changed, present it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace melo {

class Canvas;

// Set-1 scan codes of the keys the program tests as held.
namespace scan {
inline constexpr int Esc = 1;
inline constexpr int Digit1 = 2;  // Digit1..Digit9 are 2..10, Digit0 is 11
inline constexpr int Digit0 = 11;
inline constexpr int Backspace = 14;
inline constexpr int Tab = 15;
inline constexpr int Q = 16;
inline constexpr int Enter = 28;
inline constexpr int Ctrl = 29;
inline constexpr int A = 30;
inline constexpr int F = 33;
inline constexpr int LShift = 42;
inline constexpr int Z = 44;
inline constexpr int RShift = 54;
inline constexpr int Alt = 56;
inline constexpr int Space = 57;
inline constexpr int F1 = 59;  // F1..F10 are 59..68
inline constexpr int F10 = 68;
inline constexpr int Home = 71;
inline constexpr int Up = 72;
inline constexpr int PageUp = 73;
inline constexpr int Left = 75;
inline constexpr int Right = 77;
inline constexpr int End = 79;
inline constexpr int Down = 80;
inline constexpr int PageDown = 81;
inline constexpr int Insert = 82;
inline constexpr int Delete = 83;
inline constexpr int F11 = 87;
inline constexpr int F12 = 88;
inline constexpr int Count = 128;
}  // namespace scan

// The keyboard-buffer entry of the window's close button.
inline const std::string kCloseKey = std::string(1, '\xFF') + "k";

// Mouse button bits.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;

struct PointerState {
    int x = -1;       // -1 while the pointer is outside the window
    int y = 0;
    int buttons = 0;  // kLeftButton | kRightButton
    int wheel = 0;    // counter: +1 for every notch turned towards the user (scrolling down)
};

enum class SystemCursor { Arrow, Crosshair, Hand, Wait, NoEntry };

// How the audio player opens its file: the user's own files may be reached through links;
// the audition file of the temporary folder is opened only when its name is not a link.
enum class LinkPolicy { Follow, Refuse };

struct FileDialogRequest {
    bool save = false;
    std::string title;          // UTF-8
    std::string filterName;     // "WAV-Audio"
    std::string pattern;        // "*.WAV", matched ignoring case
    std::string initialFolder;  // "." when empty
};

class Platform {
public:
    virtual ~Platform() = default;

    // Time: seconds on a monotonic clock, and a sleep of whole milliseconds.
    virtual double clock() = 0;
    virtual void sleepMs(int ms) = 0;

    // The calendar time in whole seconds since 1970 (UTC), for the times the program records.
    virtual std::int64_t wallClockSeconds() = 0;

    // Uniform random numbers in [0, 1).
    virtual double random() = 0;
    virtual void seedRandom(double seed) = 0;

    // Pointer and buttons. The buttons are those held now plus any press made since the last
    // sleep's end, even when it was released already: a press is shown by every query from the
    // first one after it until the next sleep (see ButtonLatch), so a click shorter than one
    // polling pass still acts once.
    virtual PointerState pointer() = 0;
    virtual void movePointer(int x, int y) = 0;

    // Keyboard: held state by set-1 scan code, and the 16-entry buffer of typed keys. A plain
    // key is one character (Enter "\r", Esc "\x1b", Backspace "\b"), an extended key two
    // (CHR(0) + scan code), the close button kCloseKey. readKey returns "" when it is empty.
    virtual bool keyHeld(int scanCode) = 0;
    virtual std::string readKey() = 0;
    virtual bool keyAvailable() = 0;

    // Window.
    virtual void setCursor(SystemCursor cursor) = 0;
    virtual void setWindowTitle(const std::string& utf8Title) = 0;
    // Shows the canvas now (the backends also do it on unlock and inside sleeps and polls).
    virtual void present() = 0;
    // Shows the window at its next scale that fits the desktop (every canvas pixel a square of
    // that many screen pixels; pointer positions stay canvas pixels) and returns that scale;
    // 0 where the window has no other scale, as on the headless backend, which always shows
    // the canvas at 1.
    virtual int stepWindowScale() { return 0; }

    // Audio player: one file at a time, read through one descriptor when it is opened.
    // audioOpen returns 0 on success, otherwise an error code; audioLengthMs is 0 when no
    // playable file is open.
    virtual int audioOpen(const std::string& path, LinkPolicy links) = 0;
    virtual double audioLengthMs() = 0;
    virtual void audioPlay() = 0;  // from the start
    virtual double audioPositionMs() = 0;
    virtual void audioStop() = 0;
    virtual void audioClose() = 0;

    // Open and save dialogs: the chosen path, or "" when cancelled.
    virtual std::string fileDialog(const FileDialogRequest& request) = 0;

    // Available physical memory in bytes, limited to 4294967295.
    virtual std::uint32_t availableMemoryBytes() = 0;

    virtual std::optional<std::string> environment(const std::string& name) = 0;
    // The folder of the running program and the folder of the settings file, each ending "/".
    virtual std::string programFolder() = 0;
    virtual std::string configFolder() = 0;

    virtual Canvas& canvas() = 0;
};

}  // namespace melo
