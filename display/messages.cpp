/*
 * Shows reports, refusals and the exit question, passing the texts through app.messages. The
 * message box only draws, while the flashing notice and the exit question hold the caller in
 * polling loops until the user reacts or, for the notice, time runs out. A window close found
 * during a notice is carried out only after the notice has been removed.
 */
#include "display/messages.h"

#include <cstdlib>

#include "state/app_state.h"
#include "display/cursor_shape.h"
#include "state/program_exit.h"
#include "display/redraw_screen.h"
#include "platform/cp437.h"
#include "platform/wait.h"

namespace melo {

using namespace literals;

void showMessageBox(AppState& app) {
    Canvas& c = app.canvas;
    c.drawBox(60, 410, 690, 520, 27);
    c.drawBox(61, 411, 691, 521, 0);
    c.drawBox(62, 412, 692, 522, 27);
    c.fillBox(63, 413, 689, 519, 14);
    c.setTextColours(0, 14);
    const std::string* lines[] = {&app.messages.line1, &app.messages.line2, &app.messages.line3};
    for (int i = 0; i < 3; ++i) {
        const std::string& line = *lines[i];
        if (line.empty()) continue;
        // Centres the line on column 47. size() counts bytes, which are characters in CP437 text:
        // 62 of them start at column 47 - 31 = 16.
        c.locate(56 + 3 * i, 47 - static_cast<int>(line.size() / 2));
        c.printAt(line);
    }
}

namespace {

void drawNoticeLines(AppState& app, bool withShadow, int shadowColour) {
    Canvas& c = app.canvas;
    // Repainting the strip on each call removes the previous shadow, so the last call without one
    // leaves plain black text.
    c.fillBox(0, 0, 827, 31, 115);
    if (withShadow) {
        c.drawText(17, 7, app.messages.notice1, shadowColour);
        c.drawText(17, 19, app.messages.notice2, shadowColour);
    }
    c.drawText(16, 6, app.messages.notice1, 0);
    c.drawText(16, 18, app.messages.notice2, 0);
}

}  // namespace

void showFlashNotice(AppState& app) {
    Platform& p = app.platform;
    // Taken before the flashing starts, so pointer movement during the flashes already counts
    // towards the 100 pixels.
    const PointerState start = p.pointer();
    setCursorShape(app, CursorShape::NoEntry);
    // Nine passes of 130 ms take about 1.2 s. The shadow colour alternates between 12 and 12 + 138
    // = 150, beginning and ending with 12.
    for (int i = 0, phase = 0; i < 9; ++i, phase ^= 1) {
        drawNoticeLines(app, true, 12 + 138 * phase);
        p.sleepMs(130);
    }
    setCursorShape(app, CursorShape::Normal);
    drawNoticeLines(app, false, 0);

    const double deadline = p.clock() + 10.0;
    bool closed = false;
    for (;;) {
        p.sleepMs(20);
        const PointerState now = p.pointer();
        if (p.keyAvailable()) {
            // Reading the key uses it up, so a close request has to be remembered here until the
            // notice is gone.
            closed = p.readKey() == kCloseKey;
            break;
        }
        if (now.buttons != 0 || std::abs(now.x - start.x) > 100 || std::abs(now.y - start.y) > 100 ||
            p.keyHeld(scan::LShift) || p.keyHeld(scan::RShift) || p.clock() >= deadline)
            break;
    }
    // Emptied before any close is acted on, so the exit question does not start with an old notice
    // still stored.
    app.messages.notice1.clear();
    app.messages.notice2.clear();
    // The notice panel draws nothing for empty lines, so the strip is cleared here.
    app.canvas.fillBox(0, 0, 827, 31, 30);
    // The close button dismisses the notice like any key, and is not lost with it.
    if (closed) actOnWindowClose(app);
}

void showZoomRefusedNotice(AppState& app) {
    app.messages.notice1 =
        "ZOOM kann nicht verändert werden, wenn eine ungespeicherte Bearbeitung vorliegt."_cp437;
    app.messages.notice2 = "Tipp: SPEICHERN, SHIFT-Taste (löscht) oder blättern.  DANN ZOOM."_cp437;
    showFlashNotice(app);
}

void confirmExit(AppState& app) {
    Platform& p = app.platform;
    if (app.unsavedChanges == 0) {
        p.sleepMs(15);
        endProgram(app);
    }
    app.messages.line1 = "Programm beenden? Wollen Sie die Datei nicht speichern (SAVE) ?"_cp437;
    app.messages.line2.clear();
    app.messages.line3 = "ESC = weiter im Programm       BELIEBIGE TASTE = Ende"_cp437;
    showMessageBox(app);
    // Waits at least 60 ms and then discards waiting keys, so that a key typed before the question
    // appeared is not taken as its answer.
    for (int i = 0; i < 30; ++i) p.sleepMs(2);
    drainKeyboard(p);
    for (;;) {
        p.sleepMs(6);
        const std::string key = p.readKey();
        // An empty string means that no key was waiting, so polling goes on.
        if (key.empty()) continue;
        if (key == "\x1b") {
            redrawScreen(app);
            // The same press must not act again in the caller (where Esc drops a draft).
            while (p.keyHeld(scan::Esc)) p.sleepMs(10);
            return;
        }
        app.canvas.clearScreen();
        p.sleepMs(30);
        endProgram(app);
    }
}

void actOnWindowClose(AppState& app) {
    if (app.mainLoopRunning) {
        confirmExit(app);
        return;
    }
    app.canvas.clearScreen();
    endProgram(app);
}

void drainKeyboardActingOnClose(AppState& app) {
    // The close request is acted on after the drain has finished, so keys queued with it cannot
    // answer the exit question.
    if (drainKeyboard(app.platform)) actOnWindowClose(app);
}

}  // namespace melo
