// The context help's status lines: the element under the pointer, its two lines in the notice
// strip and the pointer shape.
#include <gtest/gtest.h>

#include <climits>

#include "display/hot_spots.h"
#include "display/status_help.h"
#include "help/context_help.h"
#include "platform/cp437.h"
#include "platform/headless/headless_platform.h"
#include "state/app_state.h"
#include "state/help_topics.h"

namespace melo {
namespace {

// The state shared by the tests that hover, draw or need a loaded path. `platform` is declared
// before `app` because `app` is built on it, and members are constructed in declaration order and
// destroyed in reverse.
struct Screen {
    HeadlessPlatform platform;
    AppState app{platform};
    Screen() {
        // Colour 30 differs from the 115 that a drawn strip shows at (4, 4), so a later pixel
        // check can tell a drawn strip from an untouched one.
        app.canvas.fillBox(0, 0, 827, 31, 30);  // the empty top strip
        // The position marker's edges. They give the topic 19 entry its columns 301 to 359, since
        // the edges themselves do not answer.
        app.view.markerLeft = 300;
        app.view.markerRight = 360;
        app.workTrack.path = "/MUSIK/GESANG.WAV";
    }
    // The event is due at the next whole millisecond and the 2 ms sleep runs past it. At 2500 us,
    // for example, it is scheduled for 3 ms and the sleep lasts until 4.5 ms. Without the sleep
    // the pointer would still be at its old place when the caller goes on.
    void moveTo(int x, int y) {
        platform.schedule(TimelineEvent::pointerMove(platform.elapsedUs() / 1000 + 1, x, y));
        platform.sleepMs(2);
    }
    // Moves there and runs one pass of the context help, from the plain pointer.
    void hover(int x, int y) {
        // The shape is set back to Normal after the move because some topics leave it as they find
        // it. A Hand from an earlier hover would otherwise survive over UNDO and spoil the check.
        moveTo(x, y);
        app.cursorShape = CursorShape::Normal;
        updateContextHelp(app);
    }
};

// The expected texts are written in UTF-8, while the notices hold code page 437, where an umlaut
// is a single byte. Each expected text with umlauts has to pass through here before it is
// compared.
std::string cp(const char* utf8) { return toCp437(utf8); }

// One element of the screen with what hovering over it must give. A null `line1` means that the
// first line is checked only by its beginning, not as a whole.
struct Spot {
    int topic;
    // The first and last column and row that still belong to the element, both inclusive. One
    // pixel further out must no longer give this topic.
    int x1, x2, y1, y2;
    const char* line1;  // UTF-8, with the prefix where the text keeps it
    const char* line2;
    bool hand;          // with nothing to undo, no draft and nothing unsaved
};

// Tool TUNE, 21 undo entries, FILTER UMIT, TOL/BAS off, LEI on, FLA at 190, no accompaniment.
const Spot kSpots[] = {
    {19, 301, 359, 678, 702, "Hilfe |  Positionsbalken    Position schieben mit Maus ...",
     " F1   |                     oder Mausrad    oder STRG Mausrad   oder mittels Buttons.", true},
    {97, 846, 897, 6, 34, nullptr,
     "                    Einige Buttons werden erklärt mit F1: Maus dort halten und [F1] drücken.", true},
    {1, 27, 799, 41, 639,
     "Hilfe |  TUNE       Bereich auf EINE Note ziehen: SHIFT-Taste halten. Mit Klicks die Tonhöhe",
     " F1   |             nachzeichnen. Dann gewünschte Note klicken.   Eventuell TOL und BAS probieren.", false},
    {2, 847, 933, 59, 76, "Hilfe |  UNDO   (Backspace)  Letzte gespeicherte Bearbeitung zurücknehmen.",
     " F1   |          Anzahl UNDOs wird gezeigt. Maximal 20 UNDOs.", false},
    {3, 847, 933, 83, 100, "Hilfe |  SPEICHERN  (ENTER)   Neue Bearbeitung in den Speicher übernehmen.",
     " F1   |                       Später SAVE nicht vergessen.", false},
    {4, 847, 933, 114, 132, "Hilfe |  SAVE    Datei speichern als ...",
     " F1   |          Bearbeitungen in neue WAV-Audiodatei übernehmen.", false},
    {5, 847, 933, 163, 180, "Hilfe |  SHIFT   Manuell Tonhöhe schieben.",
     " F1   |          SHIFT-Taste halten, mit Klicks eine Linie zeichnen.", true},
    {6, 847, 933, 187, 205, "Hilfe |  VIBRATO   Vibrato erzeugen.  Parameter einstellen: F1",
     " F1   |            SHIFT-Taste halten, mit Klicks eine Linie zeichnen.", true},
    {15, 847, 933, 211, 229, "Hilfe |  TUNE      Bereich auf EINE Note ziehen.",
     " F1   |            Mit Shift-Taste und Klicks die Tonhöhe nachzeichnen. Note wählen.   F4: Punkten folgen", true},
    {24, 847, 933, 235, 253,
     "Hilfe |  DETUNE    Bereich verstimmen: Tasten [1] leicht  bis [9] stark.      KORREKTUR ist aus !!",
     " F1   |            Erzeugt eine Begleitstimme, die man dem Original in einer DAW hinzumischen kann.", true},
    {7, 847, 933, 275, 293,
     "Hilfe |  KORREKTUR   Zeitversatz ausgleichen, der durch die Tonhöhenverschiebung entsteht.",
     " F1   |              Methode: Springe zu ähnlichen Stellen. Gilt bei SHIFT, VIBRATO und TUNE.", true},
    {17, 848, 885, 298, 316, "TOLERANZ-Modus. Die Zeitkorrektur wird toleranter bei der Suche",
     "                nach passenden Sprungstellen.  Ist jetzt AUS.", true},
    {18, 897, 934, 298, 316, "BASS-Modus.  Für die Zeitkorrektur sind grössere Sprünge erlaubt.",
     "             Ist jetzt AUS.", true},
    {21, 848, 885, 322, 342,
     "Hilfe |  ENDSTELLE    Suche am rechten Ende der Bearbeitung automatisch nach einer leisen Stelle.",
     " F1   |               Nur bei kleinen Überlappungen aktiv. Hilft gegen Plopps.    Ist jetzt  AN. ", true},
    {20, 897, 934, 322, 342, "FLACHSTELLE    Für die Zeitkorrektur sind nur Sprünge auf flache Stellen erlaubt.",
     "               Gegen Klickern. Ist jetzt  AN. ", true},
    {16, 847, 933, 650, 668, "Hilfe |  KALIBRIERUNG     A=400 bis 480 Hz    Kammerton A ist 440 Hz.",
     " F1   |                   Mausklicks links/rechts benutzen.", true},
    {8, 853, 883, 379, 409, "Hilfe |  PLAY / STOPP      Spielt den angezeigten Bereich.",
     " F1   |                    (Leertaste)", true},
    {14, 900, 931, 379, 409,
     "Hilfe |  PLAY / STOPP      Spielt den angezeigten Bereich  MIT der neuen Bearbeitung.",
     " F1   |                    (STRG-Leertaste)   Nur bei neuer Bearbeitung.", true},
    {9, 853, 884, 428, 471, "Hilfe |  LAUTSTÄRKE   angezeigte Spur.    /MUSIK/GESANG.WAV",
     " F1   |               lauter = Rechtsklick     leiser = Linksklick", true},
    {10, 900, 931, 428, 471, "Hilfe |  LAUTSTÄRKE  Begleitmusik.  Keine Datei geladen.",
     " F1   |              lauter = Rechtsklick     leiser = Linksklick.  Laden: F3", true},
    {11, 900, 932, 562, 591, "Hilfe |  Blättern",
     " F1   |            ... auch mit Maus-Scroll, Strg-Scroll, Pos1, Ende, Bild.", true},
    {11, 851, 880, 562, 591, "Hilfe |  Blättern",
     " F1   |            ... auch mit Maus-Scroll, Strg-Scroll, Pos1, Ende, Bild.", true},
    {11, 903, 932, 603, 632, "Hilfe |  Blättern",
     " F1   |            ... auch mit Maus-Scroll, Strg-Scroll, Pos1, Ende, Bild.", true},
    {11, 851, 880, 603, 632, "Hilfe |  Blättern",
     " F1   |            ... auch mit Maus-Scroll, Strg-Scroll, Pos1, Ende, Bild.", true},
    {12, 902, 933, 6, 34, "Hilfe |  EXIT", " F1   |           Programm beenden, ohne Abspeichern.", true},
    {25, 838, 943, 679, 698, "Hilfe |  ZOOM    Angezeigten Zeitbereich  mit F5 bis F10  auswählen.",
     " F1   |          STRG F5 zeigt kurzzeitig den Bruchteil einer Sekunde.", true},
    {22, 804, 823, 650, 703, "Hilfe |  LAGE DER NOTENLINIEN",
     " F1   |                        Bässe: Ais1-D4     Mitten: F2-A4     Höhen: C3-E5", true},
    // The filter panel box drawn from x 842 and y 487.
    {23, 843, 938, 488, 532,
     "Hilfe |  Frequenz-Erkennung  einstellen auf  Bass / Mann / UMitt / HMitt / Frau / Hoch",
     " F1   |  Neuberechnung, braucht einige Zeit. Arbeit bleibt erhalten. Jetzt ca.: 50...410 Hz", true},
    {26, 843, 938, 534, 542, "Hilfe |  OFFSET    Kann die Erkennung verbessern, ohne den Filter umzuschalten.",
     " F1   |            F2  ändert den Wert. Beste Einstellung: probieren.", true},
};

// Probes each entry in two ways: `hotSpotAt` is asked directly about points in and around the
// rectangle, then one full hover checks topic, texts, pointer shape and drawing together.
TEST(StatusHelp, EveryHotSpotToItsEdgesGivesItsTopicLinesAndPointer) {
    for (const Spot& s : kSpots) {
        // The corner is part of the trace because the topic alone is ambiguous: four entries share
        // topic 11.
        SCOPED_TRACE(testing::Message() << "topic " << s.topic << " at x " << s.x1 << ", y " << s.y1);
        // A new screen for each entry, so that `lastHelpTopic` and the notices of the entry before
        // cannot make this one pass.
        Screen screen;
        // The four corners and the centre must all answer. Only the first element names
        // `std::pair`; it fixes the element type of the list, which the bare braces after it could
        // not do.
        for (const auto& [x, y] : {std::pair{s.x1, s.y1}, {s.x2, s.y1}, {s.x1, s.y2}, {s.x2, s.y2},
                                   {(s.x1 + s.x2) / 2, (s.y1 + s.y2) / 2}})
            EXPECT_EQ(hotSpotAt(screen.app, x, y), s.topic) << x << "," << y;
        // The outside probes start from the middle of each edge. For topic 19 that gives (300,
        // 690), (360, 690), (330, 677) and (330, 703).
        const int midY = (s.y1 + s.y2) / 2, midX = (s.x1 + s.x2) / 2;
        // A probe row at or past the canvas height is skipped, so an element touching the lower
        // border is not tested below it.
        for (const auto& [x, y] : {std::pair{s.x1 - 1, midY}, {s.x2 + 1, midY}, {midX, s.y1 - 1}, {midX, s.y2 + 1}})
            if (y < Canvas::kHeight) {
                // Only the entry's own topic is ruled out, so a neighbour may answer here. For the
                // four topic 11 entries the probe must land in the gap between them: the one
                // ending at x 880 is probed at 881, and the next starts at 900.
                EXPECT_NE(hotSpotAt(screen.app, x, y), s.topic) << x << "," << y;
            }

        // The lower left corner is used, so the whole path from pointer to text is also tested on
        // an edge and not just in the middle.
        screen.hover(s.x1, s.y2);
        EXPECT_EQ(screen.app.helpTopic, s.topic);
        EXPECT_EQ(screen.app.lastHelpTopic, s.topic);
        const AppState& app = screen.app;
        // `rfind` with position 0 can match only at the very start, so a result of 0 means that
        // the line begins with this text. What follows the name is left open.
        if (s.line1 != nullptr) EXPECT_EQ(app.messages.notice1, cp(s.line1));
        else EXPECT_EQ(app.messages.notice1.rfind("    MELODRAXIUM", 0), 0u) << app.messages.notice1;
        EXPECT_EQ(app.messages.notice2, cp(s.line2));
        // The hover started from Normal, so a Hand here was set by this pass. UNDO, SPEICHERN and
        // SAVE stay Normal because a new screen has nothing for them to do.
        EXPECT_EQ(app.cursorShape, s.hand ? CursorShape::Hand : CursorShape::Normal);
        EXPECT_EQ(app.canvas.getPixel(4, 4), 115) << "the strip is drawn";
    }
}

// The points lie in the gaps of the table: columns 26 and 800 are directly beside the note view
// (27 to 799), (300, 650) is below it, row 677 is directly above the marker bar, and row 350 lies
// between the switches and the play buttons.
TEST(StatusHelp, OutsideEveryElementIsTopicMinusOne) {
    Screen screen;
    for (const auto& [x, y] : {std::pair{-1, 300}, {10, 10}, {815, 300}, {26, 300}, {800, 300}, {300, 677},
                               {890, 500 - 150}, {940, 150}, {300, 650}})
        EXPECT_EQ(hotSpotAt(screen.app, x, y), -1) << x << "," << y;
    // The marker answers only strictly between its edges.
    EXPECT_EQ(hotSpotAt(screen.app, 300, 690), -1);
    EXPECT_EQ(hotSpotAt(screen.app, 360, 690), -1);
}

// Asks `statusHelpLines` for the text of a given topic, without pointer or drawing. Each case
// changes one part of the state, so a differing line can be traced to that part.
TEST(StatusHelp, TextsFollowTheState) {
    struct Case {
        const char* what;
        int topic;
        // A plain function pointer, so the lambdas in the table must not capture anything; all
        // they change is the state passed in.
        void (*set)(AppState&);
        const char* line1;
        const char* line2;
    };
    // Values at the limits: 10 undo entries are shown as 9, just as 21 are shown as 20. A flat
    // limit of 380 reads AUS, while 0 and 190 read AN. A 51-character path keeps its first 10 and
    // last 30 characters around four dots, and 50 characters stay whole. The path with Ä has 50
    // characters but 51 bytes in UTF-8, so its length must not be taken from the UTF-8 bytes. "AN.
    // " with its trailing space is as wide as "AUS.".
    const Case cases[] = {
        {"note view with a draft", 1, [](AppState& a) { a.editDraft.exists = 1; },
         "Hilfe |  Diese Bearbeitung speichern:  ENTER-Taste,  oder SPEICHERN klicken.",
         " F1   |  Diese Bearbeitung verwerfen:  weitermachen, z.B. SHIFT-Taste, ESC oder blättern ..."},
        {"note view, SHIFT", 1, [](AppState& a) { a.settings.tool = EditTool::Shift; },
         "Hilfe |  SHIFT      Tonhöhe schieben: SHIFT-Taste halten. Mit Klicks eine Korrekturlinie zeichnen.",
         " F1   |             Eventuell TOL und BAS probieren."},
        {"note view, VIBRATO", 1, [](AppState& a) { a.settings.tool = EditTool::Vibrato; },
         "Hilfe |  VIBRATO    Vibrato erzeugen:  SHIFT-Taste halten. Mit Klicks eine Linie zeichnen.",
         " F1   |             Der Höhenverlauf bestimmt die Stärke.   Parameter: F1."},
        {"note view, DETUNE", 1, [](AppState& a) { a.settings.tool = EditTool::Detune; },
         "Hilfe |  DETUNE     Bereich verstimmen: Tasten [1] leicht  bis [9] stark.   KORREKTUR ist aus !!",
         " F1   |             Erzeugt eine Begleitstimme, die man dem Original in einer DAW hinzumischen kann."},
        {"UNDO with 10 entries", 2, [](AppState& a) { a.undo.maxEntries = 10; },
         "Hilfe |  UNDO   (Backspace)  Letzte gespeicherte Bearbeitung zurücknehmen.",
         " F1   |          Anzahl UNDOs wird gezeigt. Maximal 9 UNDOs."},
        {"TOL on", 17, [](AppState& a) { a.settings.tol = true; },
         "TOLERANZ-Modus. Die Zeitkorrektur wird toleranter bei der Suche",
         "                nach passenden Sprungstellen.  Ist jetzt AN."},
        {"BAS on", 18, [](AppState& a) { a.settings.bas = true; },
         "BASS-Modus.  Für die Zeitkorrektur sind grössere Sprünge erlaubt.", "             Ist jetzt AN."},
        {"LEI off", 21, [](AppState& a) { a.settings.lei = false; },
         "Hilfe |  ENDSTELLE    Suche am rechten Ende der Bearbeitung automatisch nach einer leisen Stelle.",
         " F1   |               Nur bei kleinen Überlappungen aktiv. Hilft gegen Plopps.    Ist jetzt  AUS."},
        {"FLA at 380", 20, [](AppState& a) { a.settings.flatLimit = 380; },
         "FLACHSTELLE    Für die Zeitkorrektur sind nur Sprünge auf flache Stellen erlaubt.",
         "               Gegen Klickern. Ist jetzt  AUS."},
        {"FLA at 0", 20, [](AppState& a) { a.settings.flatLimit = 0; },
         "FLACHSTELLE    Für die Zeitkorrektur sind nur Sprünge auf flache Stellen erlaubt.",
         "               Gegen Klickern. Ist jetzt  AN. "},
        {"a 51-character path", 9, [](AppState& a) { a.workTrack.path = "/HOME/SAENGERIN/AUFNAHMEN/STROPHE-ZWEI-TAKE-107.WAV"; },
         "Hilfe |  LAUTSTÄRKE   angezeigte Spur.    /HOME/SAEN....HMEN/STROPHE-ZWEI-TAKE-107.WAV",
         " F1   |               lauter = Rechtsklick     leiser = Linksklick"},
        {"a 50-character path", 9, [](AppState& a) { a.workTrack.path = "/HOME/SAENGERIN/AUFNAHMEN/STROPHE-ZWEI-TAKE-07.WAV"; },
         "Hilfe |  LAUTSTÄRKE   angezeigte Spur.    /HOME/SAENGERIN/AUFNAHMEN/STROPHE-ZWEI-TAKE-07.WAV",
         " F1   |               lauter = Rechtsklick     leiser = Linksklick"},
        {"a 50-character path with an umlaut: drawn in the screen's code page, not shortened", 9,
         [](AppState& a) { a.workTrack.path = "/HOME/SÄNGERINN/AUFNAHMEN/STROPHE-ZWEI-TAKE-07.WAV"; },
         "Hilfe |  LAUTSTÄRKE   angezeigte Spur.    /HOME/SÄNGERINN/AUFNAHMEN/STROPHE-ZWEI-TAKE-07.WAV",
         " F1   |               lauter = Rechtsklick     leiser = Linksklick"},
        {"an accompaniment", 10, [](AppState& a) { a.accompaniment.path = "/MUSIK/PLAYBACK.WAV"; },
         "Hilfe |  LAUTSTÄRKE  Begleitmusik.  /MUSIK/PLAYBACK.WAV",
         " F1   |              lauter = Rechtsklick     leiser = Linksklick.  Laden: F3"},
        {"FILTER BASS", 23, [](AppState& a) { a.settings.detectionFilter = DetectionFilter::Bass; },
         "Hilfe |  Frequenz-Erkennung  einstellen auf  Bass / Mann / UMitt / HMitt / Frau / Hoch",
         " F1   |  Neuberechnung, braucht einige Zeit. Arbeit bleibt erhalten. Jetzt ca.: 0...200 Hz"},
        {"FILTER HOCH", 23, [](AppState& a) { a.settings.detectionFilter = DetectionFilter::Hoch; },
         "Hilfe |  Frequenz-Erkennung  einstellen auf  Bass / Mann / UMitt / HMitt / Frau / Hoch",
         " F1   |  Neuberechnung, braucht einige Zeit. Arbeit bleibt erhalten. Jetzt ca.: 220...940 Hz"},
    };
    for (const Case& k : cases) {
        // A new screen for each case keeps one case's setting, such as a draft that replaces the
        // tool's text, out of the next.
        Screen screen;
        k.set(screen.app);
        const StatusHelpLines lines = statusHelpLines(screen.app, k.topic);
        EXPECT_TRUE(lines.hasText) << k.what;
        EXPECT_EQ(lines.line1, cp(k.line1)) << k.what;
        EXPECT_EQ(lines.line2, cp(k.line2)) << k.what;
    }
    // No text: the bare prefixes, not drawn.
    Screen none;
    // The note view takes its text from the chosen tool, so with no tool topic 1 has nothing to
    // say, just like topic -1 for no element.
    none.app.settings.tool = EditTool::None;
    for (const int t : {-1, 1}) {
        const StatusHelpLines lines = statusHelpLines(none.app, t);
        EXPECT_FALSE(lines.hasText) << t;
        // The prefixes are returned even without text, so a caller has to look at `hasText` and
        // cannot go by an empty line. They are plain ASCII and need no conversion.
        EXPECT_EQ(lines.line1, "Hilfe |  ");
        EXPECT_EQ(lines.line2, " F1   |  ");
    }
}

// Sets the topic by hand and calls `showStatusHelp` directly, so the pointer shape depends only on
// the topic, the state and the shape that was there before.
TEST(StatusHelp, UndoSpeichernAndSaveShowAHandOnlyWhenTheyCanAct) {
    struct Case {
        int topic;
        void (*set)(AppState&);
        // The shape before the call matters: with nothing to undo, topic 2 leaves either shape as
        // it was, whereas topics 1 and -1 turn a Hand back to Normal.
        CursorShape before, after;
    };
    // Captures nothing, so it converts to the function pointer in `Case` like the lambdas written
    // in the table.
    const auto nothing = [](AppState&) {};
    const Case cases[] = {
        {2, nothing, CursorShape::Normal, CursorShape::Normal},
        {2, nothing, CursorShape::Hand, CursorShape::Hand},  // left over from a neighbour
        {2, [](AppState& a) { a.undo.count = 3; }, CursorShape::Normal, CursorShape::Hand},
        {3, nothing, CursorShape::Normal, CursorShape::Normal},
        {3, [](AppState& a) { a.editDraft.exists = 1; }, CursorShape::Normal, CursorShape::Hand},
        {4, nothing, CursorShape::Normal, CursorShape::Normal},
        {4, [](AppState& a) { a.unsavedChanges = 1; }, CursorShape::Normal, CursorShape::Hand},
        {1, nothing, CursorShape::Hand, CursorShape::Normal},
        {-1, nothing, CursorShape::Hand, CursorShape::Normal},
    };
    for (const Case& k : cases) {
        Screen screen;
        // Puts the pointer inside the window, over the note view. The topic does not come from
        // this place; it is assigned below.
        screen.moveTo(500, 300);
        k.set(screen.app);
        screen.app.cursorShape = k.before;
        screen.app.helpTopic = k.topic;
        showStatusHelp(screen.app);
        EXPECT_EQ(screen.app.cursorShape, k.after) << "topic " << k.topic;
    }
}

// One screen is used for the whole sequence, since each step depends on the topic that the step
// before left behind.
TEST(StatusHelp, TheStripChangesOnlyWhenTheTopicChanges) {
    Screen screen;
    screen.hover(400, 300);  // note view
    EXPECT_EQ(screen.app.lastHelpTopic, 1);
    screen.hover(890, 170);  // SHIFT
    EXPECT_EQ(screen.app.messages.notice1, cp("Hilfe |  SHIFT   Manuell Tonhöhe schieben."));
    // Marks in the strip show whether it is drawn again.
    Canvas& c = screen.app.canvas;
    // Set after SHIFT's text is drawn, because drawing the strip would paint over it. As long as
    // colour 7 is still there, the strip has not been drawn again.
    c.setPixel(2, 2, 7);
    // A different place on the same button: the pointer moves, but the topic remains SHIFT.
    screen.hover(850, 165);  // still SHIFT
    EXPECT_EQ(c.getPixel(2, 2), 7) << "moving inside the button draws nothing";
    screen.hover(815, 300);  // between the note view and the panel: no element
    EXPECT_EQ(screen.app.helpTopic, topic::None);
    // The remembered topic is cleared although the old text is still on the screen, so
    // `lastHelpTopic` does not tell which text the strip shows.
    EXPECT_EQ(screen.app.lastHelpTopic, -1);
    EXPECT_EQ(c.getPixel(2, 2), 7) << "leaving all elements keeps the last text";
    screen.hover(-1, 0);  // outside the window
    EXPECT_EQ(c.getPixel(2, 2), 7);
    EXPECT_EQ(screen.app.cursorShape, CursorShape::Normal);
}

// In Stimme the switches that act on the tape only say so on their second line, and F1 over
// them shows the KLANG page; in Band they keep their own texts.
TEST(StatusHelp, BandOnlySwitchesSaySoInStimme) {
    // No `Screen` is needed, as nothing is drawn and no pointer moves; the texts depend on the
    // state alone.
    HeadlessPlatform platform;
    AppState app{platform};
    // Taken before the loop changes `klang`, so it holds the text of the state as it starts out.
    const std::string band = statusHelpLines(app, topic::Korrektur).line2;
    for (const int t : {topic::Korrektur, topic::Tol, topic::Bas, topic::Fla, topic::Lei}) {
        // Must be set in every round, because the round before ended in Stimme.
        app.settings.klang = SoundMode::Band;
        EXPECT_FALSE(switchActsOnBandOnly(app, t)) << t;
        // A copy made while Band is still set, to be compared after the switch to Stimme.
        const std::string own = statusHelpLines(app, t).line2;
        app.settings.klang = SoundMode::Stimme;
        EXPECT_TRUE(switchActsOnBandOnly(app, t)) << t;
        // The same sentence is expected for all the switches in the list, in place of their own
        // second line.
        EXPECT_EQ(statusHelpLines(app, t).line2,
                  cp("          Wirkt nur bei KLANG Band.  Jetzt: KLANG Stimme.   F12 schaltet um."))
            << t;
        EXPECT_NE(own, statusHelpLines(app, t).line2) << t;
    }
    // The loop has left `klang` at Stimme, so this shows that SHIFT is not counted among these
    // switches even there.
    EXPECT_FALSE(switchActsOnBandOnly(app, topic::Shift));
    EXPECT_NE(band, statusHelpLines(app, topic::Korrektur).line2);
}

}  // namespace
}  // namespace melo
