/*
 * Builds test sessions that run the program against a headless platform on a scripted clock, and
 * checks what it drew. A session sets up temporary folders, takes key, pointer and close events
 * scheduled in advance, then runs start-up, start-up plus main loop, or the whole program. Each
 * run blocks until it is over, so events and dialog answers have to be queued first. The exit
 * code, end time and snapshots stay in the session for the test to read. The frame checks draw the
 * expected picture on a fresh canvas and compare pixels.
 */
#include "tests/session/session_support.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/program.h"
#include "state/program_exit.h"
#include "app/main_loop.h"
#include "app/startup.h"

namespace melo::session {

// Any depth other than 8 is written as 16-bit samples, so bits must be 8 or 16 for the header to
// match the data.
std::vector<std::uint8_t> writeWav(const std::string& path, const WavSpec& spec) {
    const std::int64_t frames = std::llround(spec.seconds * spec.rate);
    const int bytesPerSample = spec.bits / 8;
    std::vector<std::uint8_t> data;
    // The defaults give 9 s * 44100 = 396900 frames, or 793800 bytes.
    data.reserve(static_cast<std::size_t>(frames * spec.channels * bytesPerSample));
    for (std::int64_t i = 0; i < frames; ++i) {
        const double v = 0.5 * std::sin(2 * 3.14159265358979 * 220.0 * static_cast<double>(i) / spec.rate);
        for (int c = 0; c < spec.channels; ++c) {
            if (spec.bits == 8) {
                // 8-bit WAV samples are unsigned with silence at 128; 16-bit ones are signed and
                // little-endian, low byte first.
                data.push_back(static_cast<std::uint8_t>(128 + std::lround(v * 127)));
            } else {
                const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
                data.push_back(static_cast<std::uint8_t>(s & 0xFF));
                data.push_back(static_cast<std::uint8_t>((s >> 8) & 0xFF));
            }
        }
    }
    std::vector<std::uint8_t> fmt(16);
    wavtest::put16(fmt, 0, 1);
    wavtest::put16(fmt, 2, static_cast<std::uint16_t>(spec.channels));
    wavtest::put32(fmt, 4, static_cast<std::uint32_t>(spec.rate));
    wavtest::put32(fmt, 8, static_cast<std::uint32_t>(spec.rate * spec.channels * bytesPerSample));
    wavtest::put16(fmt, 12, static_cast<std::uint16_t>(spec.channels * bytesPerSample));
    wavtest::put16(fmt, 14, static_cast<std::uint16_t>(spec.bits));
    std::vector<std::uint8_t> file = wavtest::riffFile({{"fmt ", fmt}, {"data", data}});
    if (spec.extraDeclaredBytes != 0) {
        const auto declared = static_cast<std::uint32_t>(static_cast<std::int64_t>(data.size()) + spec.extraDeclaredBytes);
        // Offset 40 is the data chunk's size field: 12 bytes of RIFF header, 8 of fmt chunk
        // header, 16 of fmt body and 4 of the "data" id. Only this field changes; no samples are
        // added.
        wavtest::put32(file, 40, declared);
    }
    wavtest::writeBytes(path, file);
    return file;
}

// Only pixels the glyphs set are compared, so the background behind the text doesn't matter.
// Columns past the right edge are skipped, but rows are not clipped: y + 8 must stay within the
// frame.
int missingGlyphPixels(const ShownFrame& frame, int x, int y, const std::string& text, int colour) {
    Canvas glyphs;
    glyphs.drawText(x, y, text, 1);
    int missing = 0;
    for (int py = y; py < y + 8; ++py)
        for (int px = x; px < std::min(Canvas::kWidth, x + 8 * static_cast<int>(text.size())); ++px)
            missing += glyphs.getPixel(px, py) == 1 &&
                       frame.pixels[static_cast<std::size_t>(py) * Canvas::kWidth + static_cast<std::size_t>(px)] != colour;
    return missing;
}

bool showsMessageBox(const ShownFrame& frame, const std::string& line1, const std::string& line2,
                     const std::string& line3) {
    Canvas box;
    box.setTextColours(0, 14);
    box.fillBox(63, 413, 689, 519, 14);
    const std::string* texts[] = {&line1, &line2, &line3};
    for (int i = 0; i < 3; ++i) {
        if (texts[i]->empty()) continue;
        // Centres the line on column 47: 20 characters start at column 37, and so do 21, because
        // the half is rounded down.
        box.locate(56 + 3 * i, 47 - static_cast<int>(texts[i]->size() / 2));
        box.printAt(*texts[i]);
    }
    for (int y = 413; y <= 519; ++y)
        for (int x = 63; x <= 689; ++x)
            if (frame.pixels[static_cast<std::size_t>(y) * Canvas::kWidth + static_cast<std::size_t>(x)] !=
                static_cast<std::uint8_t>(box.getPixel(x, y)))
                return false;
    return true;
}

// The handler captures this session, which must therefore stay at its address until the run ends.
// Several calls collect their frames in one vector.
void Session::snapshotAt(std::int64_t ms) {
    platform.setSnapshotHandler([this](const std::string&, const ShownFrame& f) { snapshots.push_back(f); });
    platform.schedule(TimelineEvent::snapshot(ms, "at" + std::to_string(ms)));
}

Session::Session() {
    programFolder = folder.file("prog") + "/";
    configFolder = folder.file("config") + "/";
    tempFolder = folder.file("tmp");
    privateTempFolder = tempFolder + "/melodraxium-" + std::to_string(::geteuid());
    musicFolder = folder.file("music") + "/";
    // The config folder is left out, so a test that wants a settings file beforehand creates it
    // itself.
    for (const std::string& f : {programFolder, tempFolder, musicFolder})
        std::filesystem::create_directories(f);
    platform.setProgramFolder(programFolder);
    platform.setConfigFolder(configFolder);
    platform.setEnvironment("TEMP", tempFolder);
    platform.setTimeLimitMs(3600 * 1000);
}

void Session::keyAt(std::int64_t ms, int scanCode) {
    platform.schedule(TimelineEvent::keyDown(ms, scanCode));
    platform.schedule(TimelineEvent::keyUp(ms + 40, scanCode));
}

// With ms = 1000 the presses fall at 1, 2 and 3 s.
void Session::passWelcomeAt(std::int64_t ms) {
    keyAt(ms, scan::Space);
    keyAt(ms + 1000, scan::Space);
    keyAt(ms + 2000, scan::Space);
}

void Session::runStartup() {
    app = std::make_unique<AppState>(platform);
    app->commandLineFile = commandLineFile;
    app->commandLineKlang = commandLineKlang;
    try {
        melo::runStartup(*app);
    } catch (const ProgramExit& exit) {
        exitCode = exit.exitCode;
    }
    endUs = platform.elapsedUs();
}

void Session::runStartupAndMainLoop(const std::function<void(AppState&)>& prepare) {
    app = std::make_unique<AppState>(platform);
    app->commandLineFile = commandLineFile;
    app->commandLineKlang = commandLineKlang;
    try {
        melo::runStartup(*app);
        // Skipped when start-up ends the program.
        if (prepare) prepare(*app);
        melo::runMainLoop(*app);
    } catch (const ProgramExit& exit) {
        exitCode = exit.exitCode;
    }
    endUs = platform.elapsedUs();
}

// Leaves app untouched, so the state is not available after this kind of run.
int Session::runProgram() {
    const int code = melo::runProgram(platform, commandLineFile, commandLineKlang);
    exitCode = code;
    endUs = platform.elapsedUs();
    return code;
}

// Gives an empty string if the file doesn't exist.
std::string Session::settingsFileText() const {
    std::ifstream in(configFolder + "melodraxium.inf", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

LoopSession::LoopSession(double seconds) {
    writeWav(s.musicFolder + "track.wav", {.seconds = seconds});
    s.passWelcomeAt(1000);
    s.platform.queueDialogAnswer(s.musicFolder + "track.wav");
    // Declines the accompaniment question, one second before kStart.
    s.keyAt(5000, scan::Esc);
}

void LoopSession::hold(std::int64_t at, std::int64_t forMs, int code) {
    s.platform.schedule(TimelineEvent::keyDown(at, code));
    s.platform.schedule(TimelineEvent::keyUp(at + forMs, code));
}

void LoopSession::click(std::int64_t at, int x, int y, int buttons, std::int64_t forMs) {
    // Scheduled ahead of the press at the same time, so the pointer is already in place when the
    // button goes down.
    s.platform.schedule(TimelineEvent::pointerMove(at, x, y));
    s.platform.schedule(TimelineEvent::buttonDown(at, buttons));
    s.platform.schedule(TimelineEvent::buttonUp(at + forMs, buttons));
}

void LoopSession::run(std::int64_t closeAt, const std::function<void(AppState&)>& prepare) {
    s.platform.schedule(TimelineEvent::close(closeAt));
    s.runStartupAndMainLoop(prepare);
}

}  // namespace melo::session
