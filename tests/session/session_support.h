// Whole-program sessions on the headless backend: a folder with the program's files, WAV
// files to open, and a script of keys on the virtual clock.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "state/app_state.h"
#include "platform/headless/headless_platform.h"
#include "tests/audio/wav_test_files.h"

namespace melo::session {

struct WavSpec {
    int rate = 44100;
    int channels = 1;
    int bits = 16;  // 8 or 16
    double seconds = 9.0;
    std::int64_t extraDeclaredBytes = 0;  // declared in the data chunk beyond what is written
};

// Writes a WAV file with a 220 Hz tone; returns its bytes as written.
std::vector<std::uint8_t> writeWav(const std::string& path, const WavSpec& spec);

// Whether the frame shows the message box's face with exactly these three lines on it.
// How many glyph pixels of `text` drawn at (x, y) the frame does not show in `colour`.
int missingGlyphPixels(const ShownFrame& frame, int x, int y, const std::string& text, int colour);

bool showsMessageBox(const ShownFrame& frame, const std::string& line1, const std::string& line2,
                     const std::string& line3);

class Session {
public:
    Session();
    HeadlessPlatform platform;
    wavtest::TempFolder folder;
    // tempFolder is the program's TEMP; privateTempFolder the folder of its own it makes there.
    std::string programFolder, configFolder, tempFolder, privateTempFolder, musicFolder;
    std::unique_ptr<AppState> app;
    std::string commandLineFile;  // the file named on the program's command line, if any
    std::string commandLineKlang;  // --klang's value, if any
    std::optional<int> exitCode;  // set when the program ended
    std::int64_t endUs = 0;

    // A key press (down, and up 40 ms later) at a time in ms after the start.
    void keyAt(std::int64_t ms, int scanCode);
    // Ends the start screen and passes both welcome pages, starting at `ms`.
    void passWelcomeAt(std::int64_t ms);
    // Runs start-up until it returns or the program ends.
    void runStartup();
    // Runs start-up, lets `prepare` change the state, then runs the main loop until the
    // program ends (the script must end it, e.g. with the close button).
    void runStartupAndMainLoop(const std::function<void(AppState&)>& prepare = {});
    // Runs the whole program as the real one runs.
    int runProgram();
    std::string settingsFileText() const;
    // Keeps the frame shown at `ms` (call before running).
    void snapshotAt(std::int64_t ms);
    std::vector<ShownFrame> snapshots;
};

// A loaded track (30 s unless said otherwise) with the main loop idle from kStart on; keys,
// clicks and the close button at given times.
struct LoopSession {
    Session s;
    static constexpr std::int64_t kStart = 6000;

    explicit LoopSession(double seconds = 30.0);
    void hold(std::int64_t at, std::int64_t forMs, int code);
    void click(std::int64_t at, int x, int y, int buttons = kLeftButton, std::int64_t forMs = 60);
    // Closes the window at `closeAt` and runs start-up and the main loop until the end.
    void run(std::int64_t closeAt, const std::function<void(AppState&)>& prepare = {});
    AppState& app() { return *s.app; }
};

}  // namespace melo::session
