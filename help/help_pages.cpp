#include "help/help_pages.h"

#include <cmath>
#include <string>

#include "state/app_state.h"
#include "display/cursor_shape.h"
#include "state/program_exit.h"
#include "display/notice_panel.h"
#include "display/text_decoration.h"
#include "platform/cp437.h"
#include "platform/rounding.h"
#include "platform/wait.h"

namespace melo {

using namespace literals;

namespace {

struct PageLine {
    int rowOffset;
    const char* text;  // UTF-8
};

int textColumn(const HelpPageFrame& f) { return static_cast<int>(roundHalfEven(f.x0 / 8.0 + 4)); }
int textRow(const HelpPageFrame& f) { return static_cast<int>(roundHalfEven(f.y0 / 8.0 + 2)); }

void drawPage(AppState& app, const HelpPageFrame& frame, std::initializer_list<PageLine> lines) {
    drawHelpPageFrame(app, frame);
    for (const PageLine& line : lines) drawHelpPageLine(app, frame, line.rowOffset, toCp437(line.text));
}

// Empties the notice and draws the notice panel, which leaves the top strip as it is.
void clearNotice(AppState& app) {
    app.messages.notice1.clear();
    drawNoticePanel(app);
}

const HelpPageFrame kWelcomeFrame{60, 50, 710, 599};
const HelpPageFrame kAccompanimentFrame{40, 55, 710, 223};

void drawWelcomePageOne(AppState& app) {
    drawPage(app, kWelcomeFrame, {
        {0, "MELODRAXIUM  Tonhöhen-Editor   Einzelspur-Bearbeitung"},
        {2, "Audiomaterial:   WAV    mono   44-96 kHz    16bit."},
        {6, "Freistehendes Programm, kein \"PLUGIN\"."},
        {8, "Manuell SHIFT, VIBRATO, TUNE und DETUNE.   Mit und ohne Zeitkorrektur."},
        {11, "Hauptzweck ist die sanfte Korrektur von Tönen, die nicht ganz sauber"},
        {13, "getroffen wurden. Die Tonhöhe wird als Punkte über Notenlinien gezeigt."},
        {16, "Eine Bearbeitung zeichnet man mit der Maus, während eine SHIFT-Taste"},
        {18, "gedrückt bleibt. Jede Bearbeitung wird sofort berechnet und abgespielt."},
        {21, "SHIFT     verschiebt die Tonhöhe entlang der gezeichneten Linie."},
        {23, "VIBRATO   fügt ein Vibrato hinzu, dessen Stärke der Linie folgt."},
        {25, "TUNE      zieht einen gesungenen Bereich auf eine angeklickte Note."},
        {27, "DETUNE    erzeugt eine leicht verstimmte Begleitstimme (Tasten 1 bis 9)."},
        {31, "Die Tonhöhe wird wie bei einem Tonband verändert: schneller oder"},
        {33, "langsamer gelesen. Die KORREKTUR hält den Bereich dabei im Takt."},
        {36, "SPEICHERN (Enter) übernimmt eine Bearbeitung in den Arbeitsspeicher,"},
        {38, "UNDO (Backspace) macht sie rückgängig, SAVE schreibt eine neue WAV-Datei."},
        {41, "Die Originaldatei wird nie verändert."},
        {44, "Hilfe: Maus auf ein Element stellen und F1 drücken."},
        {46, "Eine Kurzhilfe erscheint schon beim Darüberfahren in der Statuszeile."},
        {52, "Öffne bitte eine zu bearbeitende WAV-Audio-Datei."},
        {54, "Danach kann eine Begleitspur (mono/stereo) geladen werden."},
        {57, "Tipps:  Die Solospur einzeln aus dem Mehrspur-Projekt exportieren."},
        {59, "        Mit dem Mausrad blättern, mit F5 bis F10 zoomen."},
        {61, "        Das Filter rechts auf die Stimmlage einstellen (Bass bis Sopran)."},
        {64, "        Vor dem Beenden mit SAVE speichern."},
        {71, "BELIEBIGE TASTE  => WEITER             ESC=ENDE"},
    });
    const int top = 8 * textRow(kWelcomeFrame);
    drawHelpPageRule(app, kWelcomeFrame, top + 8 * 10 - 2);
    drawHelpPageRule(app, kWelcomeFrame, top + 8 * 49 + 2);
    drawHelpPageRule(app, kWelcomeFrame, top + 8 * 68 + 2);
}

void drawWelcomePageTwo(AppState& app) {
    drawPage(app, kWelcomeFrame, {
        {0, "MELODRAXIUM  Tonhöhenmanipulation    Einzelspur-Editor"},
        {4, "Die Erkennung der Tonhöhe hängt vom gewählten Filter ab."},
        {6, "Nicht jede Stelle wird gleich gut erkannt."},
        {10, "Tipp: bearbeiten Sie zunächst Stellen, die gut erkannt werden"},
        {12, "und wechseln später in ein anderes Filter."},
        {16, "Bearbeitungen werden Abschnitt für Abschnitt gemacht: zuerst den"},
        {18, "Bereich auf den Bildschirm holen, dann die Linie zeichnen."},
        {21, "Bei großen Verschiebungen mit KORREKTUR auf Knackser achten."},
        {24, "Eine Begleitmusik wird mit abgespielt, aber nie bearbeitet."},
        {26, "Mit F3 kann jederzeit eine andere Begleitmusik geladen werden."},
        {30, "Die Puffer für UNDO liegen im temporären Ordner des Systems."},
        {51, "Das Programm wird langfristig weiter entwickelt."},
        {61, "BELIEBIGE TASTE  => Datei laden.         ESC=ENDE"},
    });
    const int top = 8 * textRow(kWelcomeFrame);
    drawHelpPageRule(app, kWelcomeFrame, top + 8 * 8 + 2);
    drawHelpPageRule(app, kWelcomeFrame, top + 8 * 48 + 2);
}

// Reads keys 15 ms apart until one arrives; Esc and the close button end the program.
void waitForWelcomeKey(AppState& app) {
    Platform& p = app.platform;
    app.canvas.setTextColours(40, app.canvas.textBackground());
    drainKeyboard(p);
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
    drawWelcomePageOne(app);
    waitForWelcomeKey(app);
    drawWelcomePageTwo(app);
    waitForWelcomeKey(app);
}

void showAccompanimentQuestion(AppState& app) {
    Platform& p = app.platform;
    clearNotice(app);
    drawPage(app, kAccompanimentFrame, {
        {0, "     BEGLEITMUSIK"},
        {4, "Wollen Sie eine zweite WAV-Datei laden?"},
        {7, "Sie dient nur als Begleitung."},
        {9, "Sie wird nicht bearbeitet."},
        {11, "Sie kann in der Lautstärke getrennt geregelt werden."},
        {14, "Lediglich die Länge und einige Parameter sollten gleich sein."},
        {21, "BELIEBIGE TASTE  => Datei laden.         ESC=weiter     "},
    });
    drawHelpPageRule(app, kAccompanimentFrame, 8 * (textRow(kAccompanimentFrame) + 18));
    while (p.keyHeld(scan::F1)) p.sleepMs(20);
    drainKeyboard(p);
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

void showHelpPage(AppState& app) {
    const long topic = std::lround(app.helpTopic);
    if (topic == 99) showWelcomePages(app);
    if (topic == 98) showAccompanimentQuestion(app);
}

}  // namespace melo
