#include "display/time_axis.h"

#include <cmath>
#include <cstdio>

#include "state/app_state.h"

namespace melo {

namespace {

constexpr int kTickColour = 4;

float frac(float v) { return v - std::floor(v); }
bool justAfterWhole(float v, float tolerance) {
    const float r = frac(v);
    return r > 0.0f && r < tolerance;
}

void printLabel(Canvas& c, int x, float t) {
    c.locate(86, x / 8);
    c.printAt(timeLabel(t));
}

}  // namespace

std::string timeLabel(float t) {
    const float minutes = std::floor(t / 60.0f);
    const float seconds = std::floor(t - 60.0f * minutes);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", static_cast<long>(minutes),
                  static_cast<long>(seconds));
    return text;
}

void drawTimeAxis(AppState& app) {
    const double fs = app.workTrack.sampleRate;
    const double len = app.view.lengthSamples;
    const double s0 = app.view.startSample;
    if (!(fs > 0)) return;
    Canvas& c = app.canvas;
    // The time the axis gives pixel x. It spreads the window over 768 pixels, not over the
    // plot's width like the waveform and the dots, so its ticks run slightly ahead towards the
    // right end.
    const auto timeAt = [&](int x) {
        return static_cast<float>((static_cast<double>(x - 26) / 768.0 * len + s0 - 1.0) / fs);
    };
    const int foreground = c.textForeground(), background = c.textBackground();
    c.setTextColours(kTickColour, 28);

    // Quarter, half and whole seconds in windows between 0.7 s and 10 s (compared exactly:
    // a window of exactly 0.7 s gets no axis).
    const long rate = app.workTrack.sampleRate, length = app.view.lengthSamples;
    if (7 * rate < 10 * length && length < 10 * rate) {
        for (int x = 26; x <= 800; ++x) {
            const float t = timeAt(x);
            if (justAfterWhole(t + 0.75f, 0.02f)) {
                c.fillBox(x, 675, x, 680, kTickColour);
                x += 15;
            } else if (justAfterWhole(t + 0.25f, 0.02f)) {
                c.fillBox(x, 674, x, 680, kTickColour);
                x += 15;
            } else if (justAfterWhole(t + 0.5f, 0.02f)) {
                c.fillBox(x - 1, 671, x + 1, 680, kTickColour);
                x += 15;
            } else if (justAfterWhole(t, 0.02f)) {
                c.fillBox(x - 1, 668, x + 1, 680, kTickColour);
                printLabel(c, x, t);
                x += 15;
            }
        }
    }
    // Whole seconds in windows of a second or more, one label at most every 56 pixels.
    if (length >= rate) {
        for (int x = 26; x <= 800; ++x) {
            const float t = timeAt(x);
            if (justAfterWhole(t, 0.05f)) {
                c.fillBox(x - 1, 668, x + 1, 680, kTickColour);
                printLabel(c, x, t);
                x += 55;
            }
        }
    }
    c.setTextColours(foreground, background);
}

}  // namespace melo
