/*
 * Holds the German help texts as constant tables and maps a topic number to its page. A page joins
 * a frame in pixels with spans over an array of lines and an array of rules; both are placed
 * relative to the frame, so they move with it. Pages reached by topic stay private behind
 * helpPageFor, while the welcome pages and the accompaniment question are exported by name,
 * because help_pages.cpp draws them in key dialogues of their own. Nothing here changes at run
 * time: live values are only tagged, and helpPageLineText fetches them when a page is drawn.
 */
#include "help/help_page_data.h"

#include "state/help_topics.h"

namespace melo {

namespace {

using L = HelpPageLine;
// Short names for the two conditions in the accompaniment volume table, where lineShown tests
// whether the accompaniment path is empty. LineShown::Always needs no short name: it is the
// default of the last field and is left out in the other tables.
constexpr LineShown kWith = LineShown::WithAccompaniment;
constexpr LineShown kWithout = LineShown::WithoutAccompaniment;

// --- Welcome pages and the accompaniment question ----------------------------------------

constexpr L kWelcomeOneLines[] = {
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
    {41, "Die Originaldatei bleibt, wie sie ist, solange SAVE sie nicht überschreibt."},
    {44, "Hilfe: Maus auf ein Element stellen und F1 drücken."},
    {46, "Eine Kurzhilfe erscheint schon beim Darüberfahren in der Statuszeile."},
    {52, "Öffne bitte eine zu bearbeitende WAV-Audio-Datei."},
    {54, "Danach kann eine Begleitspur (mono/stereo) geladen werden."},
    {57, "Tipps:  Die Solospur einzeln aus dem Mehrspur-Projekt exportieren."},
    {59, "        Mit dem Mausrad blättern, mit F5 bis F10 zoomen."},
    {61, "        Das Filter rechts auf die Stimmlage einstellen (Bass bis Sopran)."},
    {64, "        Vor dem Beenden mit SAVE speichern."},
    {71, "BELIEBIGE TASTE  => WEITER             ESC=ENDE"},
};
// Rule offsets count pixels from eight times the first text row, so 8 * n is n rows down and the
// remainder is fine placement. Page one has y0 = 50: 50 / 8 + 2 = 8.25 gives row 8, pixel 64, and
// the rules start at 142, 458 and 610. drawHelpPageRule takes the number as the top edge of a rule
// five pixels high.
constexpr int kWelcomeOneRules[] = {8 * 10 - 2, 8 * 49 + 2, 8 * 68 + 2};

// Entries give a row offset and a text; the value, the text after it and the condition fall back
// to none, empty and always. The last line promises what waitForWelcomeKey does: Esc ends the
// program and another key goes on, so text and handler must change together.
constexpr L kWelcomeTwoLines[] = {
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
};
// Both rules fall into gaps of the table: offset 66 between rows 6 and 10, offset 386 between rows
// 30 and 51. With the first row at pixel 64 they land at 130 and 450. Nothing ties these numbers
// to the rows, so check them whenever a line is moved or added.
constexpr int kWelcomeTwoRules[] = {8 * 8 + 2, 8 * 48 + 2};

// showAccompanimentQuestion turns the key into app.accompanimentAnswer: Esc gives "nix", another
// key "ja", and the close button ends the program. Esc therefore goes on here, unlike on the
// welcome pages, and the last line has to say so.
constexpr L kAccompanimentLines[] = {
    {0, "     BEGLEITMUSIK"},
    {4, "Wollen Sie eine zweite WAV-Datei laden?"},
    {7, "Sie dient nur als Begleitung."},
    {9, "Sie wird nicht bearbeitet."},
    {11, "Sie kann in der Lautstärke getrennt geregelt werden."},
    {14, "Lediglich die Länge und einige Parameter sollten gleich sein."},
    {21, "BELIEBIGE TASTE  => Datei laden.         ESC=weiter     "},
};
// The rules span takes its length from the array, so a further rule needs no count elsewhere.
// Offset 144 below a first row at pixel 72 puts this one at 216, between the texts at rows 14 and
// 21.
constexpr int kAccompanimentRules[] = {8 * 18};

// --- Context help pages --------------------------------------------------------------------

constexpr L kNoteViewLines[] = {
    {0, "MELODRAXIUM   Tonhöhen-Editor für eine Gesangsspur      Die Notenansicht"},
    {3, "Hauptzweck ist die Korrektur von nicht ganz sauber getroffenen Tönen."},
    {6, "Kreative Nutzer werden auch sehr starke Manipulationen ausprobieren."},
    {17, "BEARBEITEN:  SHIFT-Taste halten und mit Mausklicks eine Linie zeichnen."},
    {19, "Die Linie gibt an, wie weit die Tonhöhe verschoben wird. Loslassen der"},
    {21, "SHIFT-Taste berechnet die Bearbeitung und spielt sie sofort vor."},
    {27, "TONHÖHENANZEIGE:  Die Punkte zeigen die erkannte Tonhöhe der Stimme."},
    {29, "Die waagrechten Linien sind Notenlinien, ihre Namen stehen am Rand."},
    {31, "Gepunktete Linien liegen auf den Halbtönen dazwischen."},
    {33, "Rote Punkte klingen eine Oktave tiefer, blaue höher als gezeigt. Dunkel = laut."},
    {35, "Nicht erkannte Stellen bleiben leer. Dann hilft ein anderes FILTER"},
    {37, "oder der OFFSET (Taste F2)."},
    {40, "Die Lage der Notenlinien wählt man mit den Schaltern unten rechts davon."},
    {46, "AUDIOMATERIAL:  WAV-Datei, mono, 16 bit, 44 bis 96 kHz, 8 Sek. bis 20 Min."},
    {48, "Die Datei wird ganz in den Arbeitsspeicher geladen. SAVE schreibt das Ergebnis"},
    {50, "in eine WAV-Datei. Das Original ersetzt es nur, wenn man es wählt und J drückt."},
    {52, "Am besten eignet sich eine trockene Gesangsspur ohne Hall und Begleitung."},
    {54, "Mehrstimmiges Material und Instrumente werden schlecht erkannt."},
    {56, "Eine Begleitmusik (F3) wird nur mitgespielt, nie bearbeitet."},
    {58, "Gezeigt wird ein Ausschnitt: blättern mit Mausrad, Bild-Tasten und Pfeilen,"},
    {60, "zoomen mit F5 bis F10."},
    {66, "Lustige Manipulationen: Abschnitt auf EINE Note ziehen. Plattenspieler bremst ab."},
    {68, "BEI GROSSEN VERSCHIEBUNGEN MIT KORREKTUR  AUF KNACKSER ACHTEN."},
    {71, "Fenstergröße: F11 zeigt jeden Bildpunkt 1-, 2-, 3- oder 4-fach."},
};
// The rules sit in the wide gaps after rows 6, 21, 40 and 60. The added 4 starts a rule half a row
// down: 8 * 11 + 4 = 92, and with the first row at pixel 72 it covers pixels 164 to 168.
constexpr int kNoteViewRules[] = {8 * 11 + 4, 8 * 24 + 4, 8 * 43 + 4, 8 * 63 + 4};

// The UNDO limit is not written into the text: LineValue::MaxUndos makes helpPageLineText insert
// undo.maxEntries - 1 between the two strings. A maxEntries of 11 would read "maximal 10 UNDOs."
// The spaces around the number belong to the strings, because the parts are joined without any.
constexpr L kUndoLines[] = {
    {0, "UNDO:          (oder Backspace:  Löschen-Taste PFEIL-LINKS)"},
    {4, "Hier macht man die letzte Bearbeitung rückgängig."},
    {6, "In dieser Fassung maximal ", LineValue::MaxUndos, " UNDOs."},
    {8, "In dem Button wird angezeigt, wieviele UNDO's gespeichert sind."},
    {14, "Übrigens:"},
    {16, "In der Hüllkurve (blauer Bereich) werden bereits gespeicherte"},
    {18, "Bearbeitungen mittels Farbwechsel angezeigt."},
    {24, "REDO (Wiederherstellen) gibt es in dieser Fassung nicht."},
};
// Without the extra 4 these rules start on a row boundary, 88 and 168 pixels down, which is 160
// and 240 for a first row at pixel 72.
constexpr int kUndoRules[] = {8 * 11, 8 * 21};

// drawHelpPage does not wrap, so the second half of a numbered step is an entry of its own,
// indented by four spaces to stand under the first. A longer sentence has to be split by hand and
// given a free row, and the later offsets, the rules and the frame height adjusted with it.
constexpr L kSpeichernLines[] = {
    {0, "SPEICHERN  -  im Arbeitsspeicher      (Enter-Taste)"},
    {4, "Eine neue Bearbeitung wird erst übernommen, wenn dieser Button geklickt wird."},
    {6, "Bearbeitungen gehen verloren, wenn man das Programm ohne SAVE beendet."},
    {8, "Nach Absturz oder Ende ohne SAVE bietet der nächste Start sie wieder an."},
    {12, "So entsteht eine Bearbeitung:"},
    {15, "1.  Werkzeug wählen: SHIFT, VIBRATO, TUNE oder DETUNE."},
    {17, "2.  SHIFT-Taste halten, mit Mausklicks eine Linie zeichnen (DETUNE: 1-9)."},
    {19, "3.  SHIFT-Taste loslassen: die Bearbeitung wird berechnet und vorgespielt."},
    {21, "4.  Mit Strg-Leertaste noch einmal anhören, TOL, BAS oder FLA probieren."},
    {23, "5.  Gefällt sie:  SPEICHERN klicken oder Enter drücken. Sie wird dann"},
    {25, "    in die Spur im Arbeitsspeicher übernommen."},
    {27, "6.  Gefällt sie nicht:  einfach weitermachen. Eine neue Linie, ESC oder"},
    {29, "    Blättern verwirft sie."},
    {31, "7.  Zum Schluss mit SAVE alle Bearbeitungen in eine neue WAV-Datei"},
    {33, "    schreiben. Das Original wird nur ersetzt, wenn man es wählt und J drückt."},
    {39, "Bearbeitungen kann man mit UNDO rückgängig machen."},
};
// Offsets 76 and 292 enclose the list of steps, in the gaps after rows 8 and 33. From y0 = 85 the
// first row is 13 (12.625 rounded), pixel 104, so the rules start at 180 and 396.
constexpr int kSpeichernRules[] = {8 * 9 + 4, 8 * 36 + 4};

// The two spaces at the start of each text move the block two columns to the right of the column
// that textColumn derives from the frame. A new line needs them too, or it breaks the left edge.
constexpr L kSaveLines[] = {
    {0, "  SAVE  -  SPEICHERN in Datei            (nur mit Mausklick) "},
    {4, "  Bearbeitungen gehen verloren, wenn man das Programm ohne SAVE beendet."},
    {7, "  Es wird ein Windows-Fenster [Datei-Speichern] geöffnet."},
    {9, "  Man kann nur als WAV-Datei speichern. MP3 ist nicht möglich."},
    {12, "  Die Begleitmusik (falls vorhanden)  wird nicht mit bearbeitet"},
    {14, "  und auch nicht gespeichert."},
    {17, "  Der Button ist gesperrt, solange noch keine Bearbeitungen vorliegen."},
};
// Offset 20 recurs in the tables that put a rule under a heading at row 0 and begin the body at
// row 4: the rule covers 20 to 24, and the body follows at 32.
constexpr int kSaveRules[] = {8 * 2 + 4};

// Texts are UTF-8 here and pass through toCp437 before they are drawn, so new wording should keep
// to characters that code page 437 contains; the umlauts and ß are among them. A line's place
// comes from its row offset alone, not from its position in the array.
constexpr L kShiftLines[] = {
    {0, "SHIFT   Tonhöhe manuell verschieben, Harmonien bleiben erhalten."},
    {4, "Eine neue Pitch-Bearbeitung macht man so:"},
    {7, "-  !!  SHIFT-Taste drücken und halten  !!"},
    {10, "-  Mit Mausklicks Punkte setzen. Jeder Klick ist ein Knick der Linie."},
    {12, "   Der erste Klick ist der Bezugspunkt: dort bleibt die Tonhöhe, wie sie ist."},
    {14, "-  Punkte über dem ersten heben die Tonhöhe, tiefere senken sie."},
    {16, "   Eine Oktave ist der Abstand zweier gleichnamiger Notenlinien."},
    {18, "-  Bis zu 21 Punkte sind möglich. Die Linie läuft nur nach rechts."},
    {20, "-  SHIFT-Taste loslassen: die Bearbeitung wird berechnet und vorgespielt."},
    {22, "   Am Ende der Linie wird sanft in das Original zurückgeblendet."},
    {24, "-  Anhören:  Strg-Leertaste.   Original:  Leertaste."},
    {26, "-  Behalten:  SPEICHERN oder Enter.   Verwerfen:  ESC oder neue Linie."},
    {29, "Die KORREKTUR hält den bearbeiteten Bereich im Takt mit dem Original."},
    {31, "Ohne KORREKTUR wird der Bereich wie bei einem Tonband länger oder kürzer."},
    {33, "Die Klangfarbe wandert dabei mit der Tonhöhe: höher klingt heller, tiefer"},
    {35, "dunkler. Große Verschiebungen klingen nach Zwerg oder Riese."},
    {37, "Reichweite: 1,3 Oktaven vom ersten Punkt, mit Strg 2,6 (soweit das Bild reicht)."},
    {41, "Bearbeitungen kann man mit UNDO rückgängig machen."},
    {43, "BEI GROSSEN VERSCHIEBUNGEN MIT KORREKTUR  AUF KNACKSER ACHTEN."},
};
// The second rule, 308 pixels down, divides the explanation ending at row 37 from the closing
// notes at row 41. With the first row at pixel 104 it starts at 412.
constexpr int kShiftRules[] = {8 * 2 + 4, 8 * 38 + 4};

constexpr L kTuneLines[] = {
    {0, "TUNE     -  halbautomatische Korrektur"},
    {4, "Ziehe einen Bereich auf eine gewünschte Note."},
    {7, "Die Bearbeitung geht so:"},
    {10, "1.  SHIFT-Taste halten und mit Klicks die erkannte Tonhöhe nachzeichnen."},
    {12, "    Die Linie folgt den Punkten des Bereichs, der gezogen werden soll."},
    {14, "2.  SHIFT-Taste loslassen. Die Maus wählt jetzt die Zielnote."},
    {16, "3.  Die gewünschte Note klicken. Die Maus rastet in Vierteltönen ein."},
    {18, "4.  Die Bearbeitung wird berechnet und vorgespielt."},
    {19, "    Behalten mit SPEICHERN oder Enter."},
    {21, "F4: Klicks rasten auf Punkte bis 10 Pixel darüber oder darunter ein (AN/AUS)."},
    {25, "Die Linie wird so verschoben, dass sie auf der Zielnote liegt."},
    {27, "Vibrato und kleine Schwankungen um die Linie bleiben erhalten."},
    {29, "Je genauer die Linie den Punkten folgt, desto sauberer das Ergebnis."},
    {31, "Abbrechen: Maus seitlich aus der Notenansicht bewegen oder ESC drücken."},
    {33, "TOL und BAS helfen, wenn die Zeitkorrektur hörbare Sprünge macht."},
    {35, "Mit KALIB wird der Kammerton A eingestellt, auf den die Noten bezogen sind."},
    {38, "BEI GROSSEN VERSCHIEBUNGEN MIT KORREKTUR  AUF KNACKSER ACHTEN."},
};
// The heading has no rule on this page; the only one lies in the gap between rows 21 and 25. With
// y0 = 135 the first row is 19 (18.875 rounded), so it starts at 152 + 180 = 332.
constexpr int kTuneRules[] = {8 * 22 + 4};

// showHelpPage reaches this text only when switchActsOnBandOnly is false for the topic. Otherwise
// leavePage gets the KLANG page, which tells the user in which mode the switch has an effect.
constexpr L kKorrekturLines[] = {
    {0, "KORREKTUR    Zeitversatz mittels kleiner Sprünge minimieren."},
    {4, "Der Schalter gilt für SHIFT, VIBRATO und TUNE."},
    {7, "Die Tonhöhe wird wie bei einem Tonband verändert: höher heißt schneller,"},
    {9, "tiefer heißt langsamer. Ohne Korrektur wird der bearbeitete Bereich"},
    {11, "dadurch kürzer oder länger, und alles danach rutscht gegen das Original."},
    {14, "Die KORREKTUR gleicht das aus: sie springt während der Bearbeitung immer"},
    {16, "wieder ein kleines Stück vor oder zurück, an eine Stelle, die der"},
    {18, "jetzigen sehr ähnlich ist. So bleibt der Bereich im Takt mit dem Original."},
    {21, "Gute Sprungstellen gibt es in gleichmäßigen Tönen. In Konsonanten,"},
    {23, "Atmern und schnellen Tonwechseln sind sie selten."},
    {26, "Ist keine passende Stelle zu finden, wird der Sprung verschoben."},
    {28, "Bei großen Verschiebungen sammelt sich dann Versatz an, und ein Sprung"},
    {30, "kann als Knackser hörbar werden."},
    {33, "TOL   macht die Suche toleranter: mehr Sprünge, etwas weniger Ähnlichkeit."},
    {35, "BAS   erlaubt längere Sprünge, nötig bei tiefen Stimmen."},
    {37, "FLA   erlaubt nur Sprünge an flache Stellen der Wellenform: gegen Klickern."},
    {40, "Tipp:  Erst ohne diese Schalter probieren. Knackst es, TOL oder FLA"},
    {42, "zuschalten. Bei tiefen Stimmen und langen Tönen hilft BAS."},
    {44, "Ohne KORREKTUR klingt es wie ein schneller oder langsamer laufendes Band."},
    {46, "DETUNE schaltet die KORREKTUR vorübergehend ab."},
    {52, "Die Schalter [TOL]  [BAS] und [FLA] sind an KORREKTUR gekoppelt."},
    {55, "Der Schalter [LEI] hat Sonderstatus. Er ist immer aktiv."},
};
// The second rule, at offset 396, lies between row 46 and the remarks from row 52. Here y0 = 75
// gives 11.375, which rounds down to row 11, so the first row is pixel 88 and the rules start at
// 108 and 484.
constexpr int kKorrekturRules[] = {8 * 2 + 4, 8 * 49 + 4};

// Shown for the KLANG element itself and also for an element whose topic satisfies
// switchActsOnBandOnly. Both mode names are padded to eight characters, and the continuation lines
// start with eight spaces to stay in line with them; renaming a mode means redoing that padding.
constexpr L kKlangLines[] = {
    {0, "KLANG    Band oder Stimme:  Taste F12 schaltet um."},
    {4, "Band    (Voreinstellung)  Die Tonhöhe wird wie bei einem Tonband"},
    {6, "        verändert: höher heißt schneller, und die Klangfarbe wandert mit."},
    {8, "        Für kleine Korrekturen ideal. KORREKTUR, TOL, BAS, FLA und LEI"},
    {10, "        wirken nur hier."},
    {13, "Stimme  Die Tonhöhe folgt der Linie, Dauer und Klangfarbe der Stimme"},
    {15, "        bleiben. Auch große Verschiebungen klingen nach derselben Stimme."},
    {17, "        Der Übergang ins Original liegt etwas hinter der Linie, dort wo"},
    {19, "        beide am besten zusammenpassen. Die Berechnung dauert länger."},
    {22, "SHIFT, VIBRATO, TUNE und DETUNE klingen im gewählten KLANG."},
    {24, "F12 bei wartender Bearbeitung berechnet sie im neuen KLANG noch einmal."},
    {26, "Die Wahl bleibt für den nächsten Start gespeichert."},
};
constexpr int kKlangRules[] = {8 * 2 + 4};

constexpr L kDetuneLines[] = {
    {0, "DETUNE   Künstliche Begleitstimme erzeugen mittels VERSTIMMEN "},
    {4, "DETUNE verstimmt den angezeigten Bereich von links bis etwa zur Mitte oder zu"},
    {6, "zwei Dritteln der Breite: wie eine zweite Stimme, die nicht genau mitsingt."},
    {9, "Bedienung:  eine der Tasten [1] bis [9] drücken."},
    {11, "   [1]  leicht verstimmt, kaum hörbar"},
    {13, "   [5]  deutlich verstimmt"},
    {15, "   [9]  stark verstimmt"},
    {17, "Jeder Tastendruck zieht eine neue zufällige Linie. Stärker verstimmt = leiser."},
    {19, "Die SHIFT-Taste zeichnet hier keine Linie."},
    {22, "So entsteht eine Begleitstimme:"},
    {24, "-  Dieselbe WAV-Datei mit F3 als Begleitmusik laden."},
    {26, "-  Linken Lautstärkeregler leiser, rechten lauter stellen und anhören."},
    {28, "-  Die verstimmte Spur mit SPEICHERN übernehmen, mit SAVE als neue Datei."},
    {30, "-  Die neue Datei in einer DAW zum Original hinzumischen."},
    {33, "Die Tasten wirken nur, solange DETUNE gewählt ist."},
    {37, "Die KORREKTUR (der zeitlichen Dehnung) ist vorübergehend abgeschaltet."},
    {39, "Dadurch bekommt man Verschiebung in Tonhöhe UND Zeit."},
};
// Four rows are enough room for a rule: row 33 starts at offset 264, the rule covers 284 to 288,
// and row 37 follows at 296. A gap of two rows would put it on the text.
constexpr int kDetuneRules[] = {8 * 2 + 4, 8 * 35 + 4};

constexpr L kFilterLines[] = {
    {0, "FILTER   Einstellung der Erkennung der Tonhöhe"},
    {4, "Verändert nur die Erkennung, nicht aber den Ton selbst."},
    {6, "Die Umstellung des Filters erfordert einige Rechenzeit."},
    {10, "Tipps:"},
    {12, "-  Das Filter nach der Stimmlage wählen: Bass, Mann, UMitt, HMitt, Frau, Hoch."},
    {14, "-  Stehen viele Punkte in der falschen Oktave, ein tieferes oder ein"},
    {16, "   höheres Filter probieren."},
    {18, "-  Ein Klick auf - oder + schaltet um. Mehrere Klicks kurz hintereinander"},
    {20, "   springen mehrere Stufen weit; gerechnet wird danach nur einmal."},
    {22, "-  Die Lage der Notenlinien wird passend zum Filter gewählt."},
    {29, "OFFSET   Kann die Erkennung verbessern, ohne den Filter umzuschalten."},
    {32, "Mit F2 wird OFFSET umgeschaltet."},
    {34, "Der beste Wert muss durch Probieren ermittelt werden."},
};
// Offset 212 separates the filter tips, ending at row 22, from the OFFSET part at row 29. With the
// first row at pixel 104 it starts at 316.
constexpr int kFilterRules[] = {8 * 2 + 4, 8 * 26 + 4};

// The last line ends in a live value: helpPageLineText appends "AN." or "AUS." according to
// app.settings.lei, full stop included, so the entry has no text after it. The setting is read at
// each drawing and not stored with the page.
constexpr L kLeiLines[] = {
    {0, "LEISE STELLE SUCHEN für das Ende der Bearbeitungsstrecke."},
    {2, "Der Schalter gilt IMMER, auch ohne KORREKTUR."},
    {8, "Am rechten Ende einer Bearbeitung wird in das Original zurückgeblendet."},
    {10, "Liegt dort ein lauter Ton, kann der Übergang als Plopp hörbar werden."},
    {13, "Mit LEI sucht das Programm hinter dem Ende nach einer leisen Stelle"},
    {15, "und legt das Ende der Bearbeitung dorthin."},
    {18, "Die Suche ist nur bei kleinen Überlappungen aktiv, also wenn das Ende"},
    {20, "der Bearbeitung und das Original wenig gegeneinander verschoben sind."},
    {23, "Findet sich keine leise Stelle, bleibt das Ende, wo es war."},
    {26, "Der Schalter wirkt bei jeder Bearbeitung, mit und ohne KORREKTUR."},
    {31, "Wann ausschalten?"},
    {33, "-  Wenn das Ende einer Bearbeitung genau an seiner Stelle bleiben soll."},
    {35, "-  Wenn das Material überall laut ist und keine Pausen hat."},
    {38, "Wann einschalten?"},
    {40, "-  Bei Gesang mit Pausen zwischen den Phrasen. Das ist der Normalfall."},
    {43, "Ein Klick auf LEI schaltet um. Eine wartende Bearbeitung wird dabei"},
    {45, "verworfen und muss neu gezeichnet werden."},
    {48, "Ist LEI aus, wird am Ende der Linie überblendet."},
    {50, "Die Suchfunktion ist jetzt ", LineValue::LeiState},
};
// The first rule comes after two heading lines, rows 0 and 2, hence offset 44 instead of the 20
// used under a single heading. With y0 = 160 the division is exact: 160 / 8 + 2 = 22, pixel 176,
// so the rules start at 220 and 412.
constexpr int kLeiRules[] = {8 * 5 + 4, 8 * 29 + 4};

constexpr L kPlayWorkLines[] = {
    {0, "  PLAY    Abschnitt spielen / stoppen  (Leertaste)"},
    {4, "  Es wird die Originalfassung gespielt, mit den bereits durchgeführten"},
    {6, "  Änderungen (SPEICHERN)."},
    {9, "  Die neuste Bearbeitung, die noch nicht übernommen wurde,"},
    {11, "  wird nicht mit gespielt. Die startet man mit Strg und Leertaste."},
    {14, "  Eine Begleitmusik wird mit abgespielt, aber nicht bearbeitet."},
    {17, "  Die Lautstärken werden mit den Knöpfen darunter eingestellt."},
    {21, "  Abspielen des gesamten Werkes ist in dieser Fassung nicht enhalten."},
};
// y0 = 300 is a tie: 300 / 8 + 2 = 39.5, which roundHalfEven takes to the even row 40. The first
// row is pixel 320, and the rules start at 340 and 476.
constexpr int kPlayWorkRules[] = {8 * 2 + 4, 8 * 19 + 4};

constexpr L kPlayDraftLines[] = {
    {0, "PLAY BEARBEITUNG    Abschnitt ... spielen / stoppen (Strg Leertaste)"},
    {4, "Es wird die neuste Bearbeitung gespielt, die noch nicht gespeichert ist."},
    {6, "Sie sehen Ihre gezeichneten Linien noch."},
    {8, "Nach SPEICHERN wird dieser Button inaktiv und die Linien verschwinden."},
    {14, "Eine Begleitmusik wird mit abgespielt, aber nicht bearbeitet."},
    {16, "Die Lautstärken werden mit den Knöpfen darunter eingestellt."},
    {22, "Abspielen des gesamten Werkes ist in dieser Fassung nicht enhalten."},
};
// The rules enclose the accompaniment notes at rows 14 and 16. The first row is pixel 320 here
// too, so they start at 412 and 476.
constexpr int kPlayDraftRules[] = {8 * 11 + 4, 8 * 19 + 4};

// The empty text at row 24 gives the path a line of its own. helpPageLineText converts the path
// first and shortens it second, so the shortening works on code page 437 text, where an umlaut is
// one byte, and not on UTF-8, where it takes two.
constexpr L kWorkVolumeLines[] = {
    {0, "LAUTSTÄRKE  ZU BEARBEITENDE DATEI   (Laden mit Neustart)"},
    {4, "Lauter:  klick auf rechte Maustaste  (Mausposition halten)."},
    {6, "Leiser:  klick auf linke Maustaste   (Mausposition halten)."},
    {12, "Bei lautem Material kann die Summe der beiden Spuren"},
    {14, "zu Übersteuerung führen."},
    {16, "In diesem Fall greift ein Limiter ein."},
    {22, "Die Datei lautet:"},
    {24, "", LineValue::WorkPath},
    {26, "Die Datei ist Arbeitsspeicher gelagert."},
    {28, "Die Festplatte wird somit geschont."},
};
// Belongs to the work volume page alone, despite the general name. The accompaniment page has an
// extra line at row 9, offset 72, which the first rule at 76 would run into, so changes here do
// not carry over to it.
constexpr int kVolumeRules[] = {8 * 9 + 4, 8 * 19 + 4};

// Rows 22 and 24 are used twice, by two pairs that exclude each other. With an empty accompaniment
// path lineShown passes the kWithout pair, otherwise the kWith pair, so each of these rows is
// drawn once. A line added without a condition must not use these rows. None and the empty string
// are spelled out because the condition is the last field of the aggregate.
constexpr L kAccompVolumeLines[] = {
    {0, "LAUTSTÄRKE     Begleit-Spur"},
    {4, "Lauter:  klick auf rechte Maustaste  (Mausposition halten)."},
    {6, "Leiser:  klick auf linke Maustaste   (Mausposition halten)."},
    {9, "MONO und STEREO."},
    {12, "Bei lautem Material kann die Summe der beiden Spuren"},
    {14, "zu Übersteuerung führen."},
    {16, "In diesem Fall greift ein Limiter ein."},
    {22, "Momentan keine Datei geladen.", LineValue::None, "", kWithout},
    {24, "Andere Begleitmusik laden:  F3", LineValue::None, "", kWithout},
    {22, "Die Datei lautet:", LineValue::None, "", kWith},
    {24, "", LineValue::AccompPath, "", kWith},
};
// Offset 84 clears the text at row 9 and ends at 88, before row 12 at 96. With y0 = 255 the first
// row is 34, pixel 272, so the rules start at 356 and 428.
constexpr int kAccompVolumeRules[] = {8 * 10 + 4, 8 * 19 + 4};

// The offset is 1 and not 0, which sets the word one row lower in its small frame: y0 = 485 gives
// row 63, and the text stands at row 64.
constexpr L kNavigationLines[] = {
    {1, "Blättern"},
};

constexpr L kExitLines[] = {
    {0, "  EXIT"},
    {4, "  Programm beenden."},
    {8, "  Vorsicht: speichern Sie vorher ihre Bearbeitungen mit SAVE."},
};
constexpr int kExitRules[] = {8 * 2 + 4};

// showInformationPage fetches this page through helpPageFor and has leavePage wait first for the
// release of the mouse button that opened it. The closing by key or click promised at row 46 is
// the behaviour of leavePage, which also keeps the page up while F1 is held.
constexpr L kInformationLines[] = {
    {0, "MELODRAXIUM   V1.4 - 96      Tonhöhen-Editor für eine einzelne Gesangsspur"},
    {4, "Hauptzweck ist die sanfte Korrektur von nicht ganz sauber gesungenen"},
    {6, "Gesangspassagen, mit einer extrem einfachen Kontrolle."},
    {10, "Gedacht für:"},
    {12, "-  einzelne Töne, die etwas zu hoch oder zu tief gesungen sind (TUNE, SHIFT),"},
    {14, "-  ein Vibrato, das fehlt oder zu schwach ist (VIBRATO),"},
    {16, "-  eine künstliche zweite Stimme (DETUNE),"},
    {18, "-  kreative Verfremdungen mit großen Verschiebungen."},
    {21, "Grenzen:"},
    {23, "-  nur eine Spur: WAV, mono, 16 bit, 44 bis 96 kHz, 8 Sekunden bis 20 Minuten,"},
    {25, "-  die Spur sollte eine einzelne Stimme ohne Begleitung enthalten,"},
    {27, "-  die Notenlinien zeigen gut zwei Oktaven auf einmal,"},
    {29, "Der angezeigte Bereich kann nach oben/unten verschoben werden  (Bass/Sopran)."},
    {32, "Die Tonhöhe wird wie bei einem Tonband verändert, die Klangfarbe wandert mit:"},
    {34, "sehr große Verschiebungen klingen nach Zwerg oder Riese."},
    {37, "SAVE schreibt das Ergebnis in eine WAV-Datei. Die Originaldatei ersetzt es nur,"},
    {39, "wenn man sie wählt und mit J bestätigt. Die Begleitmusik wird nur mitgespielt."},
    {42, "Hilfe zu jedem Element: Maus darauf halten. Die Statuszeile oben erklärt es,"},
    {44, "mit gedrückter Taste F1 erscheint die ausführliche Seite."},
    {46, "Diese Seite schließt mit einer beliebigen Taste oder einem Mausklick."},
    {49, "Weitere Features sind geplant."},
};
// The last gap is the narrowest, three rows: row 46 starts at offset 368, the rule covers 380 to
// 384, and row 49 follows at 392. On the screen the rules start at 92, 140 and 452.
constexpr int kInformationRules[] = {8 * 2 + 4, 8 * 8 + 4, 8 * 47 + 4};

// The spans only point at the arrays above and copy nothing, which works because those arrays have
// static storage. The height is not computed from the lines: here the last one is at row 9 + 71 =
// 80, pixel 640, and the frame ends at 55 + 600 = 655. Lengthening a table means raising the
// height by hand.
constexpr HelpPage kNoteViewPage{{40, 55, 710, 600}, kNoteViewLines, kNoteViewRules};
constexpr HelpPage kUndoPage{{190, 55, 560, 235}, kUndoLines, kUndoRules};
constexpr HelpPage kSpeichernPage{{140, 85, 655, 356}, kSpeichernLines, kSpeichernRules};
// drawHelpPageFrame adds a border of nine pixels outside these numbers, so this page covers 136 to
// 799 across and 86 to 284 down. Leave room for it when a frame is moved or widened.
constexpr HelpPage kSavePage{{145, 95, 645, 180}, kSaveLines, kSaveRules};
constexpr HelpPage kShiftPage{{90, 85, 690, 396}, kShiftLines, kShiftRules};
constexpr HelpPage kTunePage{{80, 135, 690, 353}, kTuneLines, kTuneRules};
constexpr HelpPage kKorrekturPage{{90, 75, 680, 480}, kKorrekturLines, kKorrekturRules};
constexpr HelpPage kKlangPage{{90, 135, 690, 250}, kKlangLines, kKlangRules};
constexpr HelpPage kDetunePage{{90, 85, 690, 376}, kDetuneLines, kDetuneRules};
constexpr HelpPage kFilterPage{{90, 85, 690, 325}, kFilterLines, kFilterRules};
constexpr HelpPage kLeiPage{{99, 160, 645, 445}, kLeiLines, kLeiRules};
constexpr HelpPage kPlayWorkPage{{110, 300, 630, 223}, kPlayWorkLines, kPlayWorkRules};
constexpr HelpPage kPlayDraftPage{{130, 300, 630, 223}, kPlayDraftLines, kPlayDraftRules};
constexpr HelpPage kWorkVolumePage{{220, 255, 520, 275}, kWorkVolumeLines, kVolumeRules};
constexpr HelpPage kAccompVolumePage{{270, 255, 520, 255}, kAccompVolumeLines, kAccompVolumeRules};
// The empty braces make an empty rules span, so the rule loop in drawHelpPage runs zero times.
constexpr HelpPage kNavigationPage{{630, 485, 120, 60}, kNavigationLines, {}};
// x0 = 180 shows the rounding to even: 180 / 8 + 4 = 26.5 becomes column 26, while 140 on the
// SPEICHERN page gives 21.5 and column 22. Moving a frame by a few pixels can therefore shift its
// text by a whole column or leave it where it was.
constexpr HelpPage kExitPage{{180, 55, 610, 110}, kExitLines, kExitRules};
constexpr HelpPage kInformationPage{{40, 55, 710, 510}, kInformationLines, kInformationRules};

}  // namespace

// The exported pages stand outside the unnamed namespace to match the extern declarations in the
// header. Those declarations also give them external linkage, which a const object at namespace
// scope lacks by default. Their initialisers are constant expressions, so the pages are complete
// before any dynamic initialisation runs.
const HelpPage kWelcomePageOne{{60, 50, 710, 599}, kWelcomeOneLines, kWelcomeOneRules};
const HelpPage kWelcomePageTwo{{60, 50, 710, 599}, kWelcomeTwoLines, kWelcomeTwoRules};
const HelpPage kAccompanimentPage{{40, 55, 710, 223}, kAccompanimentLines, kAccompanimentRules};

// The result points at an object with static storage: it stays valid for the whole run and is not
// the caller's to delete. A caller must expect nullptr; leavePage takes it as having no page to
// close, waits until F1 is up and redraws the screen.
const HelpPage* helpPageFor(int t) {
    switch (t) {
        case topic::NoteView: return &kNoteViewPage;
        case topic::Undo: return &kUndoPage;
        case topic::Speichern: return &kSpeichernPage;
        case topic::Save: return &kSavePage;
        case topic::Shift: return &kShiftPage;
        case topic::Tune: return &kTunePage;
        case topic::Korrektur: return &kKorrekturPage;
        case topic::Detune: return &kDetunePage;
        case topic::Filter: return &kFilterPage;
        case topic::Lei: return &kLeiPage;
        case topic::PlayWork: return &kPlayWorkPage;
        case topic::PlayDraft: return &kPlayDraftPage;
        case topic::WorkVolume: return &kWorkVolumePage;
        case topic::AccompVolume: return &kAccompVolumePage;
        case topic::Navigation: return &kNavigationPage;
        case topic::Exit: return &kExitPage;
        // showHelpPage branches off for this topic before its general lookup, but
        // showInformationPage still asks for the page here, so the case is needed.
        case topic::Information: return &kInformationPage;
        case topic::Klang: return &kKlangPage;
        // The topics for the welcome pages, the accompaniment question and VIBRATO have no case,
        // since showHelpPage sends them to functions of their own. A new topic without a case
        // compiles all the same and simply shows no page.
        default: return nullptr;
    }
}

}  // namespace melo
