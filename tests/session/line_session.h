// Sessions that draw lines: a track of a chosen waveform, the tool buttons, a line clicked
// point by point while Shift is held, the audition's values, and the pitch of rendered
// samples measured by their zero crossings.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tests/session/session_support.h"

namespace melo::session {

// Writes a mono 16-bit WAV file of `seconds` whose sample n (from 0) is value(n).
void writeTrack(const std::string& path, int rate, double seconds, const std::function<double(long)>& value);

// A sung-like steady tone: 220 Hz with two weaker overtones, two zero crossings per period.
double sungTone(long n, int rate);

// Frequency in Hz from the rising zero crossings of values[first .. last] (interpolated
// between the samples around each crossing).
double zeroCrossingHz(std::span<const std::int16_t> values, std::size_t first, std::size_t last, int rate);

struct Point {
    int x = 0, y = 0;
};

struct LineSession : LoopSession {
    explicit LineSession(double seconds = 30.0) : LoopSession(seconds) {}
    // Replaces the loaded track by one of this waveform.
    void useTrack(double seconds, const std::function<double(long)>& value, int rate = 44100);
    // A click on the button of the tool.
    void chooseTool(std::int64_t at, EditTool tool);
    // Holds Shift from `at` (the pointer on the first point), clicks the points 200 ms apart
    // from at + 300 and releases Shift `holdAfterMs` after the last click. Returns the time
    // of the last click. With `ctrlFrom` >= 0 Ctrl is held from that point number on.
    std::int64_t drawLine(std::int64_t at, const std::vector<Point>& points, std::int64_t holdAfterMs = 200,
                          int ctrlFrom = -1);
    // The values of the n-th audition file (window index i is value i - 1).
    std::vector<std::int16_t> playedValues(std::size_t n) const;
    void run(std::int64_t closeAt, const std::function<void(AppState&)>& prepare = {});
};

// A session on a loaded 12-second track of `tone` at 44.1 kHz, the main loop idle from kStart on,
// with keys held and clicks scheduled at given times.
struct ToneTrackSession {
    Session s;
    static constexpr int kRate = 44100;
    static constexpr std::int64_t kStart = 6000;
    explicit ToneTrackSession(const std::function<double(long)>& tone);
    void hold(std::int64_t at, std::int64_t forMs, int code);
    void move(std::int64_t at, int x, int y);
    void click(std::int64_t at, int x, int y);
    // Closes the window at closeAt and runs start-up and the main loop until the program ends.
    void run(std::int64_t closeAt, const std::function<void(AppState&)>& prepare = {});
    AppState& app() { return *s.app; }
};

}  // namespace melo::session
