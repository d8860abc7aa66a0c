/*
 * Writes synthetic tones as WAV tracks, queues timed keyboard and pointer events on a headless
 * platform, and reads back what the program played. The scheduling calls only queue input, so they
 * come before run, which adds the closing of the window and then plays the whole session.
 * Afterwards the played files can be decoded and their pitch measured.
 */
#include "tests/session/line_session.h"

#include <gtest/gtest.h>

#include <cmath>

namespace melo::session {

void writeTrack(const std::string& path, int rate, double seconds, const std::function<double(long)>& value) {
    wavtest::writeMono16(path, rate, std::lround(seconds * rate), value);
}

double sungTone(long n, int rate) {
    const double x = 2 * 3.14159265358979 * 220.0 * static_cast<double>(n) / rate;
    // The three amplitudes add up to 0.35 * 1.42 = 0.497, so the sum cannot leave the -1 .. 1
    // range of the track file.
    return 0.35 * (std::sin(x) + 0.3 * std::sin(2 * x + 0.4) + 0.12 * std::sin(3 * x + 1.1));
}

double zeroCrossingHz(std::span<const std::int16_t> values, std::size_t first, std::size_t last, int rate) {
    double firstCrossing = -1, lastCrossing = -1;
    long count = 0;
    for (std::size_t n = first; n < last && n + 1 < values.size(); ++n) {
        const double a = values[n], b = values[n + 1];
        if (a < 0 && b >= 0) {
            // Linear interpolation: a = -100 at n = 10 and b = 300 put the crossing at 10.25.
            const double at = static_cast<double>(n) + (-a) / (b - a);
            if (firstCrossing < 0) firstCrossing = at;
            lastCrossing = at;
            ++count;
        }
    }
    // One crossing bounds no period, so silence or a very short range gives 0. Otherwise count
    // crossings enclose count - 1 periods.
    if (count < 2) return 0;
    return static_cast<double>(count - 1) / (lastCrossing - firstCrossing) * rate;
}

void LineSession::useTrack(double seconds, const std::function<double(long)>& value, int rate) {
    writeTrack(s.musicFolder + "track.wav", rate, seconds, value);
}

void LineSession::chooseTool(std::int64_t at, EditTool tool) {
    const int y = tool == EditTool::Shift ? 170 : tool == EditTool::Vibrato ? 195 : tool == EditTool::Tune ? 220 : 244;
    click(at, 890, y);
}

// Points must not be empty. With three points and at = 1000 the clicks fall at 1300, 1500 and
// 1700; 1700 is returned and Shift goes up at 1900 by default.
std::int64_t LineSession::drawLine(std::int64_t at, const std::vector<Point>& points, std::int64_t holdAfterMs,
                                   int ctrlFrom) {
    HeadlessPlatform& p = s.platform;
    p.schedule(TimelineEvent::pointerMove(at - 50, points.front().x, points.front().y));
    p.schedule(TimelineEvent::keyDown(at, scan::LShift));
    std::int64_t t = at + 300;
    for (std::size_t k = 0; k < points.size(); ++k, t += 200) {
        // Ctrl goes down halfway between two clicks, so the previous point is still clicked
        // without it.
        if (ctrlFrom >= 0 && static_cast<int>(k) == ctrlFrom) p.schedule(TimelineEvent::keyDown(t - 100, scan::Ctrl));
        click(t, points[k].x, points[k].y);
    }
    const std::int64_t last = t - 200;
    p.schedule(TimelineEvent::keyUp(last + holdAfterMs, scan::LShift));
    if (ctrlFrom >= 0) p.schedule(TimelineEvent::keyUp(last + holdAfterMs, scan::Ctrl));
    return last;
}

std::vector<std::int16_t> LineSession::playedValues(std::size_t n) const {
    const auto& b = s.platform.playedFiles().at(n).bytes;
    std::vector<std::int16_t> v;
    // Skips the 44-byte WAV header and joins little-endian byte pairs: FE FF becomes -2.
    for (std::size_t i = 44; i + 1 < b.size(); i += 2)
        v.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(b[i] | (b[i + 1] << 8))));
    return v;
}

void LineSession::run(std::int64_t closeAt, const std::function<void(AppState&)>& prepare) {
    LoopSession::run(closeAt, prepare);
    // A failed ASSERT leaves only this function; the calling test carries on.
    ASSERT_EQ(s.exitCode, 0) << "the close button ends the program";
}

ToneTrackSession::ToneTrackSession(const std::function<double(long)>& tone) {
    // Here tone gives values on the 16-bit scale, unlike useTrack, which takes -1 .. 1.
    writeTrack(s.musicFolder + "tone.wav", kRate, 12.0, [&](long n) { return tone(n) / 32767; });
    s.passWelcomeAt(1000);
    s.platform.queueDialogAnswer(s.musicFolder + "tone.wav");
    s.keyAt(5000, scan::Esc);
}

void ToneTrackSession::hold(std::int64_t at, std::int64_t forMs, int code) {
    s.platform.schedule({TimelineEvent::keyDown(at, code), TimelineEvent::keyUp(at + forMs, code)});
}

void ToneTrackSession::move(std::int64_t at, int x, int y) { s.platform.schedule(TimelineEvent::pointerMove(at, x, y)); }

void ToneTrackSession::click(std::int64_t at, int x, int y) {
    move(at, x, y);
    s.platform.schedule({TimelineEvent::buttonDown(at, kLeftButton), TimelineEvent::buttonUp(at + 80, kLeftButton)});
}

void ToneTrackSession::run(std::int64_t closeAt, const std::function<void(AppState&)>& prepare) {
    s.platform.schedule(TimelineEvent::close(closeAt));
    s.runStartupAndMainLoop(prepare);
    ASSERT_EQ(s.exitCode, 0);
}

}  // namespace melo::session
