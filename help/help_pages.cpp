#include "help/help_pages.h"

#include <cmath>
#include <string>

#include "display/cursor_shape.h"
#include "display/messages.h"
#include "display/notice_panel.h"
#include "display/redraw_screen.h"
#include "display/status_help.h"
#include "display/text_decoration.h"
#include "help/vibrato_page.h"
#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/rounding.h"
#include "platform/wait.h"
#include "state/app_state.h"
#include "state/help_topics.h"
#include "state/program_exit.h"
#include "state/text_util.h"

namespace melo {

namespace {

int textColumn(const HelpPageFrame& f) { return static_cast<int>(roundHalfEven(f.x0 / 8.0 + 4)); }
int textRow(const HelpPageFrame& f) { return static_cast<int>(roundHalfEven(f.y0 / 8.0 + 2)); }

bool lineShown(const AppState& app, const HelpPageLine& line) {
    switch (line.shown) {
        case LineShown::WithAccompaniment: return !app.accompaniment.path.empty();
        case LineShown::WithoutAccompaniment: return app.accompaniment.path.empty();
        case LineShown::Always: break;
    }
    return true;
}

// Empties the notice and draws the notice panel, which leaves the top strip as it is.
void clearNotice(AppState& app) {
    app.messages.notice1.clear();
    drawNoticePanel(app);
}

void waitForButtonRelease(AppState& app) {
    while (app.platform.pointer().buttons != 0) app.platform.sleepMs(20);
}

// The key whose press types this keyboard-buffer entry, or 0 when no key types it (the close
// button).
int keyTyping(const std::string& entry) {
    for (int code = 1; code < scan::Count; ++code)
        if (keyBufferEntry(code, false) == entry || keyBufferEntry(code, true) == entry) return code;
    return 0;
}

// Leaves an element's page (nullptr: a topic without a page). The page stays while F1 is held
// and closes with the first key or click after F1 has been released. That key or click only
// closes the page: the page waits until the key and every mouse button are up and empties the
// keyboard buffer, so the main loop sees neither a typed entry nor a held key or button (Enter
// would keep a waiting edit, Esc drop it, Backspace undo, a click on a button act).
// Without a page there is nothing to close: the wait lasts only while F1 is held.
void leavePage(AppState& app, const HelpPage* page, bool firstWaitForRelease = false) {
    Platform& p = app.platform;
    if (page == nullptr) {
        while (p.keyHeld(scan::F1)) p.sleepMs(20);
        redrawScreen(app);
        return;
    }
    // A close of the window drained with the other keys is acted on once the page is gone.
    bool closeDrained = false;
    for (;;) {
        drawHelpPage(app, *page);
        if (firstWaitForRelease) waitForButtonRelease(app);
        firstWaitForRelease = false;
        closeDrained |= drainKeyboard(p);
        bool f1 = p.keyHeld(scan::F1);
        int closingKey = 0;
        for (;;) {
            p.sleepMs(20);
            const int buttons = p.pointer().buttons;
            const bool f1Now = p.keyHeld(scan::F1);
            // Entries that F1 itself typed (and repeated) while it was held close nothing.
            if (f1 && !f1Now) closeDrained |= drainKeyboard(p);
            f1 = f1Now;
            if (buttons != 0) break;
            const std::string key = p.readKey();
            if (key.empty()) continue;
            closeDrained |= key == kCloseKey;
            closingKey = keyTyping(key);
            break;
        }
        // F1 pressed again keeps the page up (it is drawn anew below), so its release is not
        // waited for.
        if (closingKey == scan::F1) closingKey = 0;
        while (p.pointer().buttons != 0 || (closingKey != 0 && p.keyHeld(closingKey))) p.sleepMs(20);
        closeDrained |= drainKeyboard(p);
        p.sleepMs(20);
        if (!p.keyHeld(scan::F1)) break;
    }
    redrawScreen(app);
    app.input.mouseButtons = 0;
    if (closeDrained) actOnWindowClose(app);
}

void showInformationPage(AppState& app) {
    clearNotice(app);
    // The click on the information button that opened the page does not close it.
    leavePage(app, helpPageFor(topic::Information), true);
}

// Reads keys 15 ms apart until one arrives; Esc and the close button end the program.
void waitForWelcomeKey(AppState& app) {
    Platform& p = app.platform;
    app.canvas.setTextColours(40, app.canvas.textBackground());
    if (drainKeyboard(p)) {  // the close button was pressed while the page was drawn
        p.sleepMs(70);
        endProgram(app);
    }
    for (;;) {
        p.sleepMs(15);
        const std::string key = p.readKey();
        if (key.empty()) continue;
        if (key == kCloseKey || key == "\x1b") {
            p.sleepMs(70);
            endProgram(app);
        }
        return;
    }
}

void showWelcomePages(AppState& app) {
    clearNotice(app);
    drawHelpPage(app, kWelcomePageOne);
    waitForWelcomeKey(app);
    drawHelpPage(app, kWelcomePageTwo);
    waitForWelcomeKey(app);
}

void showAccompanimentQuestion(AppState& app) {
    Platform& p = app.platform;
    clearNotice(app);
    drawHelpPage(app, kAccompanimentPage);
    while (p.keyHeld(scan::F1)) p.sleepMs(20);
    if (drainKeyboard(p)) {  // the close button was pressed while the page was drawn
        p.sleepMs(70);
        endProgram(app);
    }
    app.canvas.setTextColours(40, app.canvas.textBackground());
    for (;;) {
        p.sleepMs(20);
        const std::string key = p.readKey();
        if (key.empty()) continue;
        if (key == kCloseKey) {
            p.sleepMs(70);
            endProgram(app);
        }
        app.accompanimentAnswer = key == "\x1b" ? "nix" : "ja";
        return;
    }
}

}  // namespace

void drawHelpPageFrame(AppState& app, const HelpPageFrame& f) {
    Canvas& c = app.canvas;
    c.setTextColours(0, 115);
    setCursorShape(app, CursorShape::Normal);
    c.fillBox(f.x0, f.y0, f.x0 + f.w, f.y0 + f.h, 115);
    for (int k = 0; k <= 9; ++k) c.drawBox(f.x0 - k, f.y0 - k, f.x0 + f.w + k, f.y0 + f.h + k, 110 - 2 * k);
}

void drawHelpPageLine(AppState& app, const HelpPageFrame& frame, int rowOffset,
                      std::string_view text) {
    drawEmbossedText(app.canvas, textRow(frame) + rowOffset, textColumn(frame), text);
}

void drawHelpPageRule(AppState& app, const HelpPageFrame& f, int y) {
    for (int j = 0; j <= 4; ++j)
        app.canvas.drawLine(f.x0 - 8 + 2 * j, y + j, f.x0 + f.w + 8 - 2 * j, y + j, 90 + 4 * j);
}

std::string helpPageLineText(const AppState& app, const HelpPageLine& line) {
    std::string text = toCp437(line.text);
    switch (line.value) {
        case LineValue::MaxUndos: text += std::to_string(app.undo.maxEntries - 1); break;
        case LineValue::WorkPath: text += shortenedPath(toCp437(app.workTrack.path), 50, 9, 37); break;
        case LineValue::AccompPath: text += shortenedPath(toCp437(app.accompaniment.path), 40, 8, 28); break;
        case LineValue::LeiState: text += app.settings.lei ? "AN." : "AUS."; break;
        case LineValue::None: break;
    }
    return text + toCp437(line.after);
}

void drawHelpPage(AppState& app, const HelpPage& page) {
    drawHelpPageFrame(app, page.frame);
    for (const HelpPageLine& line : page.lines)
        if (lineShown(app, line)) drawHelpPageLine(app, page.frame, line.rowOffset, helpPageLineText(app, line));
    const int top = 8 * textRow(page.frame);
    for (const int rule : page.rules) drawHelpPageRule(app, page.frame, top + rule);
}

void showHelpPage(AppState& app) {
    const int t = static_cast<int>(roundHalfEven(app.helpTopic));
    switch (t) {
        case topic::Welcome: showWelcomePages(app); return;
        case topic::AccompanimentQuestion: showAccompanimentQuestion(app); return;
        case topic::Information: showInformationPage(app); return;
        case topic::Vibrato: vibratoSettingsPage(app); return;  // leaves and redraws itself
        default: break;
    }
    if (switchActsOnBandOnly(app, t)) {
        leavePage(app, helpPageFor(topic::Klang));
        return;
    }
    leavePage(app, helpPageFor(t));
}

}  // namespace melo
