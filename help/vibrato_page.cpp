#include "help/vibrato_page.h"

#include <cmath>
#include <cstdio>

#include "display/messages.h"
#include "display/redraw_screen.h"
#include "help/help_pages.h"
#include "platform/cp437.h"
#include "platform/rounding.h"
#include "platform/wait.h"
#include "state/app_state.h"

namespace melo {

namespace {

const HelpPageFrame kVibratoFrame{140, 65, 640, 373};

// Text origin of the page in cells of 8 pixels: lines with row offset n start at pixel
// (8 K, 8 (R + n)).
int textColumn() { return static_cast<int>(roundHalfEven(kVibratoFrame.x0 / 8.0 + 4)); }
int textRow() { return static_cast<int>(roundHalfEven(kVibratoFrame.y0 / 8.0 + 2)); }

// Offsets of the two lines whose gaps show the values, and where in them the values go.
constexpr int kRateLine = 34;
constexpr int kStrengthLine = 39;
constexpr int kRateGap = 43;      // characters before the gap in front of "Hz."
constexpr int kStrengthGap = 45;  // characters before the gap in front of "%"

constexpr int kPageColour = 115;
constexpr double kRateStepSeconds = 0.12;
constexpr double kStrengthStepSeconds = 0.25;

struct PageLine {
    int rowOffset;
    const char* text;  // UTF-8
};

constexpr PageLine kLines[] = {
    {0, "VIBRATO   Vibrato erzeugen. Die Stärke folgt der gezeichneten Linie."},
    {4, "Ein Vibrato macht man so:"},
    {7, "-  !!  SHIFT-Taste drücken und halten  !!"},
    {9, "-  Am Anfang des Tones klicken: der erste Punkt ist die Null-Linie."},
    {11, "-  Weitere Punkte rechts davon klicken. Je höher ein Punkt über dem"},
    {13, "   ersten liegt, desto stärker ist das Vibrato an dieser Stelle."},
    {15, "   Unter den ersten Punkt kann nicht gezeichnet werden."},
    {17, "-  SHIFT-Taste loslassen: die Bearbeitung wird berechnet und gespielt."},
    {20, "Eine Linie auf der Höhe des ersten Punktes ergibt kein Vibrato."},
    {22, "SPEICHERN übernimmt die Bearbeitung, UNDO macht sie rückgängig."},
    {30, "Die FREQUENZ des Vibrato bestimmen SIE HIER mit PFEIL LINKS/RECHTS.  "},
    {32, "Angenehmes Vibrato liegt zwischen 4 Hz (langsam) und 8 Hz (schnell)."},
    {kRateLine, "Frequenz des Vibrato   (Pfeil links/rechts)       Hz."},
    {37, "Die STÄRKE   des Vibrato bestimmen SIE mit Ihrer gezeichneten Linie."},
    {kStrengthLine, "Stärke (zusätzlich)      (Pfeil hoch/tief)         %"},
    {42, "ESC, Leertaste, Enter oder Mausklick  =>  zurück"},
};

void drawVibratoPage(AppState& app) {
    drawHelpPageFrame(app, kVibratoFrame);
    for (const PageLine& line : kLines) drawHelpPageLine(app, kVibratoFrame, line.rowOffset, toCp437(line.text));
    const int top = 8 * textRow();
    drawHelpPageRule(app, kVibratoFrame, top + 8 * 26 + 2);
    drawHelpPageRule(app, kVibratoFrame, top + 8 * 40 + 2);
}

// Prints a value into the gap of a page line. The line with row offset n is drawn from pixel
// row 8 (R + n), which is text row R + n + 1; its character c lies in text column K + c + 1.
void printInLine(AppState& app, int rowOffset, int characters, const std::string& text) {
    app.canvas.locate(textRow() + rowOffset + 1, textColumn() + characters + 1);
    app.canvas.printAt(text);
}

bool leaveHeld(Platform& p) {
    return p.pointer().buttons != 0 || p.keyHeld(scan::Esc) || p.keyHeld(scan::Space) ||
           p.keyHeld(scan::Enter);
}

// Sleeps in steps of `stepMs` until the clock has passed `until`; never cut short by a key, so
// that a held arrow key keeps its pace.
void sleepUntil(Platform& p, double until, int stepMs) {
    while (p.clock() < until) p.sleepMs(stepMs);
}

// Runs until a button or a leaving key is held; returns true when the window's close button
// was pressed meanwhile (the loop empties the keyboard buffer on every pass, so it must look).
bool runSettingsLoop(AppState& app) {
    Platform& p = app.platform;
    Settings& s = app.settings;
    Canvas& c = app.canvas;
    for (;;) {
        const double next = p.clock() + kRateStepSeconds;
        s.vibratoRate = stepVibratoRate(s.vibratoRate, p.keyHeld(scan::Left), p.keyHeld(scan::Right));
        c.setTextColours(s.vibratoRate > 20 ? 4 : 1, kPageColour);
        printInLine(app, kRateLine, kRateGap, vibratoRateText(s.vibratoRate));

        // Down first, then up: with both held each pass steps down and back up again.
        if (p.keyHeld(scan::Down) && s.vibratoStrength > 1) {
            --s.vibratoStrength;
            sleepUntil(p, p.clock() + kStrengthStepSeconds, 10);
        }
        if (p.keyHeld(scan::Up) && s.vibratoStrength < 4) {
            ++s.vibratoStrength;
            sleepUntil(p, p.clock() + kStrengthStepSeconds, 10);
        }
        char strength[16];
        std::snprintf(strength, sizeof strength, "%3d", s.vibratoStrength * 100);
        printInLine(app, kStrengthLine, kStrengthGap, strength);

        sleepUntil(p, next, 19);
        bool closed = false;
        for (std::string key = p.readKey(); !key.empty(); key = p.readKey()) closed = closed || key == kCloseKey;
        if (closed) return true;
        if (leaveHeld(p)) return false;
    }
}

}  // namespace

namespace {

// The left arrow's step, before the value is held to a multiple of 0.5.
float rateDown(float v) {
    if (v <= 1.6f) return v;
    v -= 0.5f;
    if (v > 10) v -= 0.5f;
    if (v > 20) v -= 1;
    if (v > 30) v -= 2;
    if (v > 45) {
        v -= 4;
        v = 10 * std::floor(v / 10 - 0.5f);
    }
    if (v > 95) {
        v += 8;
        v = 20 * std::floor(v / 20 - 0.5f);
    }
    return v;
}

// The right arrow's step, before the value is held to a multiple of 0.5.
float rateUp(float v) {
    if (v >= 197.7f) return v;
    v += 0.5f;
    if (v > 10) v += 0.5f;
    if (v > 20) v += 1;
    if (v > 30) v += 2;
    if (v > 45) {
        v += 4;
        v = 10 * std::floor(v / 10 + 0.5f);
    }
    if (v > 95) {
        v += 8;
        v = 20 * std::floor(v / 20 + 0.5f);
    }
    return v;
}

}  // namespace

float stepVibratoRate(float rate, int direction) { return stepVibratoRate(rate, direction < 0, direction > 0); }

float stepVibratoRate(float rate, bool leftHeld, bool rightHeld) {
    float v = rate;
    if (leftHeld) v = rateDown(v);
    if (rightHeld) v = rateUp(v);
    return std::floor(2 * v) / 2;
}

std::string vibratoRateText(float rate) {
    char text[16];
    if (rate < 10)
        std::snprintf(text, sizeof text, "%5.1f", static_cast<double>(rate));
    else
        std::snprintf(text, sizeof text, "%5ld", roundHalfEven(rate));
    return text;
}

void vibratoSettingsPage(AppState& app) {
    Platform& p = app.platform;
    // The page changes what the next render does, so a waiting draft would no longer match.
    discardDraft(app);
    bool closed = false;
    while (!closed) {
        drawVibratoPage(app);
        closed = runSettingsLoop(app);
        app.canvas.setTextColours(0, kPageColour);
        // The click or key that left the page must not act on the main screen as well.
        while (leaveHeld(p)) p.sleepMs(20);
        drainKeyboard(p);
        p.sleepMs(20);
        if (!p.keyHeld(scan::F1)) break;
    }
    redrawScreen(app);
    if (closed) confirmExit(app);
}

}  // namespace melo
