/*
 * Turns a help topic into two notice lines and a pointer shape. showStatusHelp takes the topic
 * from app.helpTopic, asks statusHelpWantsHand about the pointer and statusHelpLines about the
 * text, stores both lines in app.messages and lets drawNoticePanel paint them. The text comes from
 * one of two lookups, one for texts that fill the whole strip and one for texts that follow the
 * prefixes. Topics are compared by number as well as by name, so their numeric order matters. The
 * lines are built in code page 437, one byte per character, before they reach the canvas.
 */
#include "display/status_help.h"

#include <string>

#include "display/cursor_shape.h"
#include "display/notice_panel.h"
#include "platform/cp437.h"
#include "state/app_state.h"
#include "state/help_topics.h"
#include "state/text_util.h"

namespace melo {

using namespace literals;

namespace {

// Indexed by the numeric value of settings.detectionFilter, so the order here must follow that
// enumeration, and a new filter needs its range at the matching place.
const char* const kFilterRanges[] = {"0...200 Hz",   "0...300 Hz",   "50...410 Hz",
                                     "100...520 Hz", "120...740 Hz", "220...940 Hz"};

// The note view explains the tool that is chosen, or how to keep or drop a waiting draft.
bool noteViewText(const AppState& app, std::string& a, std::string& b) {
    // A waiting draft takes precedence over the chosen tool: with Tune selected and a draft
    // present, the lines tell how to keep or drop the draft, not how to use TUNE.
    if (app.editDraft.exists) {
        a = "Diese Bearbeitung speichern:  ENTER-Taste,  oder SPEICHERN klicken."_cp437;
        b = "Diese Bearbeitung verwerfen:  weitermachen, z.B. SHIFT-Taste, ESC oder blättern ..."_cp437;
        return true;
    }
    // With no tool chosen the switch leaves a and b untouched and the function returns false, so
    // the caller keeps the bare prefixes.
    switch (app.settings.tool) {
        case EditTool::Shift:
            a = "SHIFT      Tonhöhe schieben: SHIFT-Taste halten. Mit Klicks eine Korrekturlinie zeichnen."_cp437;
            b = "           Eventuell TOL und BAS probieren."_cp437;
            return true;
        case EditTool::Vibrato:
            a = "VIBRATO    Vibrato erzeugen:  SHIFT-Taste halten. Mit Klicks eine Linie zeichnen."_cp437;
            b = "           Der Höhenverlauf bestimmt die Stärke.   Parameter: F1."_cp437;
            return true;
        case EditTool::Tune:
            a = "TUNE       Bereich auf EINE Note ziehen: SHIFT-Taste halten. Mit Klicks die Tonhöhe"_cp437;
            b = "           nachzeichnen. Dann gewünschte Note klicken.   Eventuell TOL und BAS probieren."_cp437;
            return true;
        case EditTool::Detune:
            a = "DETUNE     Bereich verstimmen: Tasten [1] leicht  bis [9] stark.   KORREKTUR ist aus !!"_cp437;
            b = "           Erzeugt eine Begleitstimme, die man dem Original in einer DAW hinzumischen kann."_cp437;
            return true;
        case EditTool::None: break;
    }
    return false;
}

// The texts appended to the prefixes; false for a topic without a text.
bool appendedText(const AppState& app, int t, std::string& a, std::string& b) {
    // Replaces both strings and returns true, so that a fixed text is a single return statement.
    // Cases with a changing part ignore the result and append afterwards; appending before this
    // call would be lost.
    const auto set = [&](const char* one, const char* two) {
        a = toCp437(one);
        b = toCp437(two);
        return true;
    };
    switch (t) {
        case topic::NoteView: return noteViewText(app, a, b);
        case topic::Undo:
            set("UNDO   (Backspace)  Letzte gespeicherte Bearbeitung zurücknehmen.",
                "        Anzahl UNDOs wird gezeigt. Maximal ");
            // The number shown is one below maxEntries: a value of 11 would read "Maximal 10
            // UNDOs." Digits and this suffix are plain ASCII, so they need no conversion.
            b += std::to_string(app.undo.maxEntries - 1) + " UNDOs.";
            return true;
        case topic::Speichern:
            return set("SPEICHERN  (ENTER)   Neue Bearbeitung in den Speicher übernehmen.",
                       "                     Später SAVE nicht vergessen.");
        case topic::Save:
            return set("SAVE    Datei speichern als ...", "        Bearbeitungen in neue WAV-Audiodatei übernehmen.");
        case topic::Shift:
            return set("SHIFT   Manuell Tonhöhe schieben.", "        SHIFT-Taste halten, mit Klicks eine Linie zeichnen.");
        case topic::Vibrato:
            return set("VIBRATO   Vibrato erzeugen.  Parameter einstellen: F1",
                       "          SHIFT-Taste halten, mit Klicks eine Linie zeichnen.");
        case topic::Tune:
            return set("TUNE      Bereich auf EINE Note ziehen.",
                       "          Mit Shift-Taste und Klicks die Tonhöhe nachzeichnen. Note wählen.   F4: Punkten folgen");
        case topic::Detune:
            return set("DETUNE    Bereich verstimmen: Tasten [1] leicht  bis [9] stark.      KORREKTUR ist aus !!",
                       "          Erzeugt eine Begleitstimme, die man dem Original in einer DAW hinzumischen kann.");
        case topic::Korrektur:
            return set("KORREKTUR   Zeitversatz ausgleichen, der durch die Tonhöhenverschiebung entsteht.",
                       "            Methode: Springe zu ähnlichen Stellen. Gilt bei SHIFT, VIBRATO und TUNE.");
        case topic::Kalib:
            return set("KALIBRIERUNG     A=400 bis 480 Hz    Kammerton A ist 440 Hz.",
                       "                 Mausklicks links/rechts benutzen.");
        case topic::Lei:
            set("ENDSTELLE    Suche am rechten Ende der Bearbeitung automatisch nach einer leisen Stelle.",
                "             Nur bei kleinen Überlappungen aktiv. Hilft gegen Plopps.    Ist jetzt  ");
            // Both words are four characters long, with a blank after "AN.", so the line has the
            // same length in either state.
            b += app.settings.lei ? "AN. " : "AUS.";
            return true;
        case topic::PlayWork:
            return set("PLAY / STOPP      Spielt den angezeigten Bereich.", "                  (Leertaste)");
        case topic::PlayDraft:
            return set("PLAY / STOPP      Spielt den angezeigten Bereich  MIT der neuen Bearbeitung.",
                       "                  (STRG-Leertaste)   Nur bei neuer Bearbeitung.");
        case topic::WorkVolume:
            set("LAUTSTÄRKE   angezeigte Spur.    ", "             lauter = Rechtsklick     leiser = Linksklick");
            // The path is converted before it is shortened: in code page 437 a character is one
            // byte, so no cut can split an umlaut. The result is appended to the first line,
            // behind the label.
            a += shortenedPath(toCp437(app.workTrack.path), 50, 10, 30);
            return true;
        case topic::AccompVolume:
            set("LAUTSTÄRKE  Begleitmusik.  ",
                "            lauter = Rechtsklick     leiser = Linksklick.  Laden: F3");
            // An empty path is the sign that no accompaniment is loaded; the line then says so in
            // place of a file name.
            a += app.accompaniment.path.empty() ? std::string("Keine Datei geladen.")
                                                : shortenedPath(toCp437(app.accompaniment.path), 50, 10, 30);
            return true;
        case topic::Navigation:
            return set("Blättern", "          ... auch mit Maus-Scroll, Strg-Scroll, Pos1, Ende, Bild.");
        case topic::Exit: return set("EXIT", "         Programm beenden, ohne Abspeichern.");
        case topic::Marker:
            return set("Positionsbalken    Position schieben mit Maus ...",
                       "                   oder Mausrad    oder STRG Mausrad   oder mittels Buttons.");
        case topic::VoiceRange:
            return set("LAGE DER NOTENLINIEN", "                      Bässe: Ais1-D4     Mitten: F2-A4     Höhen: C3-E5");
        case topic::Filter: {
            set("Frequenz-Erkennung  einstellen auf  Bass / Mann / UMitt / HMitt / Frau / Hoch",
                "Neuberechnung, braucht einige Zeit. Arbeit bleibt erhalten. Jetzt ca.: ");
            // The second line ends with the range of the current filter, for example "0...200 Hz"
            // for value 0.
            b += kFilterRanges[static_cast<int>(app.settings.detectionFilter)];
            return true;
        }
        case topic::Zoom:
            return set("ZOOM    Angezeigten Zeitbereich  mit F5 bis F10  auswählen.",
                       "        STRG F5 zeigt kurzzeitig den Bruchteil einer Sekunde.");
        case topic::Offset:
            return set("OFFSET    Kann die Erkennung verbessern, ohne den Filter umzuschalten.",
                       "          F2  ändert den Wert. Beste Einstellung: probieren.");
        // A topic unknown here leaves both strings as they were; the false result makes
        // statusHelpLines report hasText = false, unless replacingText has already answered.
        default: return false;
    }
}

// The texts that stand at the left edge of the strip, in place of the prefixes.
bool replacingText(const AppState& app, int t, std::string& a, std::string& b) {
    const auto set = [&](const char* one, const char* two) {
        a = toCp437(one);
        b = toCp437(two);
        return true;
    };
    switch (t) {
        case topic::Tol:
            set("TOLERANZ-Modus. Die Zeitkorrektur wird toleranter bei der Suche",
                "                nach passenden Sprungstellen.  Ist jetzt ");
            b += app.settings.tol ? "AN." : "AUS.";
            return true;
        case topic::Bas:
            set("BASS-Modus.  Für die Zeitkorrektur sind grössere Sprünge erlaubt.", "             Ist jetzt ");
            b += app.settings.bas ? "AN." : "AUS.";
            return true;
        case topic::Fla:
            set("FLACHSTELLE    Für die Zeitkorrektur sind nur Sprünge auf flache Stellen erlaubt.",
                "               Gegen Klickern. Ist jetzt  ");
            // The switch has no flag of its own; its state is read from the limit. A flatLimit of
            // 199 shows "AN.", 200 or more shows "AUS."
            b += app.settings.flatLimit < 200 ? "AN. " : "AUS.";
            return true;
        case topic::Information:
            return set("    MELODRAXIUM   V1.4 - 96   Tonhöhen-Editor für eine Gesangsspur   (Information)",
                       "                    Einige Buttons werden erklärt mit F1: Maus dort halten und [F1] drücken.");
        default: return false;
    }
}

}  // namespace

bool switchActsOnBandOnly(const AppState& app, int t) {
    // Both conditions are needed: outside Stimme the five switches keep their ordinary help, and
    // within Stimme other topics are unaffected.
    return app.settings.klang == SoundMode::Stimme &&
           (t == topic::Korrektur || t == topic::Tol || t == topic::Bas || t == topic::Fla || t == topic::Lei);
}

StatusHelpLines statusHelpLines(const AppState& app, int t) {
    // Both prefixes are nine characters long, so the appended texts begin in the same column and
    // the blanks inside them keep the two lines aligned.
    StatusHelpLines lines{"Hilfe |  ", " F1   |  ", false};
    std::string a, b;
    // The whole-strip texts are looked up first, and the second lookup runs only if that one
    // fails. A topic given a text in both would therefore never show its appended one.
    if (replacingText(app, t, a, b)) {
        lines = {a, b, true};
    } else if (appendedText(app, t, a, b)) {
        lines.line1 += a;
        lines.line2 += b;
        lines.hasText = true;
    }
    // This must come after the lookups, because it overwrites the complete second line, prefix and
    // on/off state included, while the first line stays. For Tol under Stimme, the strip keeps the
    // TOLERANZ sentence and shows the note about KLANG in place of "Ist jetzt AN."
    if (switchActsOnBandOnly(app, t)) {
        // The switch still switches, but the Stimme render does not use it.
        lines.line2 = toCp437("          Wirkt nur bei KLANG Band.  Jetzt: KLANG Stimme.   F12 schaltet um.");
        lines.hasText = true;
    }
    return lines;
}

bool statusHelpWantsHand(const AppState& app, int t) {
    // The accompaniment and welcome pages are no elements on the screen.
    if (t == topic::AccompanimentQuestion || t == topic::Welcome) return false;
    // Topics numbered above Save count as clickable without a further check, so a new topic placed
    // there gets the hand unless it is excluded above. The other three depend on state: Undo needs
    // a stored entry, Speichern a waiting draft, and Save an unsavedChanges value of exactly 1.
    return t > topic::Save || (t == topic::Undo && app.undo.count != 0) ||
           (t == topic::Speichern && app.editDraft.exists) || (t == topic::Save && app.unsavedChanges == 1);
}

void showStatusHelp(AppState& app) {
    // An empty helpTopic is handled as topic::None, and that value is recorded too, so
    // lastHelpTopic does not keep the previous element.
    const int t = app.helpTopic.value_or(topic::None);
    app.lastHelpTopic = static_cast<std::int16_t>(t);
    app.canvas.setTextColours(0, 28);
    if (statusHelpWantsHand(app, t)) setCursorShape(app, CursorShape::Hand);
    const StatusHelpLines lines = statusHelpLines(app, t);
    // The lines are stored even when the topic has no text. The strip is then not repainted here,
    // but the bare prefixes are not empty, so a later drawNoticePanel would draw them.
    app.messages.notice1 = lines.line1;
    app.messages.notice2 = lines.line2;
    if (lines.hasText) drawNoticePanel(app);
    // Over the note view and outside every element the pointer is the plain one; an inactive
    // UNDO, SPEICHERN or SAVE keeps the shape it has.
    if (t < topic::Undo) setCursorShape(app, CursorShape::Normal);
}

}  // namespace melo
