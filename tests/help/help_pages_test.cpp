// The help pages as drawn: frame, lines at their row offsets, rules and the lines that carry
// a value from the state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/text_decoration.h"
#include "help/help_pages.h"
#include "platform/cp437.h"
#include "platform/headless/headless_platform.h"
#include "platform/rounding.h"
#include "state/app_state.h"
#include "state/help_topics.h"

namespace melo {
namespace {

// A fresh state for each drawing. The canvas is filled with 31, a colour that neither frame (92 to
// 110), face (115) nor rules (90 to 106) use, so an untouched pixel can be told from a drawn one.
// The work path is set because topic 9 prints it.
struct Screen {
    HeadlessPlatform platform;
    // Built from `platform`, so it has to stay declared after it: members are initialised in the
    // order of their declaration.
    AppState app{platform};
    Screen() {
        app.canvas.fillBox(0, 0, 949, 703, 31);
        app.workTrack.path = "/MUSIK/GESANG.WAV";
    }
};

struct Line {
    // In text rows of 8 pixels, counted from R: offset 3 on topic 1 (R = 9) begins at pixel row 8
    // * (9 + 3) = 96.
    int offset;
    const char* start;  // the first characters of the line (UTF-8)
};

// What one topic must look like, written out as plain numbers so that the drawing is checked
// against fixed results and not against its own arithmetic.
struct Page {
    int topic;
    int x0, y0, w, h;
    // K is x0 / 8 + 4 and R is y0 / 8 + 2, both rounded half to even: topic 1 has 40 / 8 + 4 = 9
    // and 55 / 8 + 2 = 8.875, so 9.
    int column, row;  // the text origin K, R
    // False for topic 11 alone, where the search for a rule is left out.
    bool rules;
    std::vector<Line> lines;
};

// Whether the page shows `text` as embossed text at row R + offset, column K: the cells of the
// text and their one-pixel shadows look exactly as on a page face with only that text.
::testing::AssertionResult showsLine(const Canvas& page, int row, int column, const std::string& text) {
    // The reference holds nothing but the face colour and this text, so a rule or another line
    // running through the cells shows up as a difference.
    Canvas ref;
    ref.fillBox(0, 0, 949, 703, 115);
    drawEmbossedText(ref, row, column, text);
    const int x1 = 8 * column, y1 = 8 * row;
    // One byte is one cell, so `text` must already be in CP437; in UTF-8 an umlaut would count as
    // two cells and widen the comparison.
    const int x2 = x1 + 8 * static_cast<int>(text.size()) - 1;
    for (int y = y1; y <= y1 + 7; ++y)
        for (int x = x1; x <= x2; ++x)
            if (page.getPixel(x, y) != ref.getPixel(x, y))
                return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << "," << y << ") is "
                                                     << page.getPixel(x, y) << ", not " << ref.getPixel(x, y);
    return ::testing::AssertionSuccess();
}

// The table is built once and handed out by reference. The search in LinesCarryTheirValues takes
// begin() and end() from two separate calls, which only works because both reach the same vector.
const std::vector<Page>& pages() {
    // Topic 12 is the one entry that tells half-to-even from half-up: 26.5 gives 26 here and would
    // give 27 otherwise, while 21.5, 31.5 and 39.5 come out the same either way.
    static const std::vector<Page> all = {
        {1, 40, 55, 710, 600, 9, 9, true,
         {{0, "MELODRAXIUM"}, {3, "Hauptzweck ist die Korrektur"}, {6, "Kreative Nutzer"},
          {66, "Lustige Manipulationen:"}, {68, "BEI GROSSEN VERSCHIEBUNGEN"}}},
        {2, 190, 55, 560, 235, 28, 9, true,
         {{0, "UNDO:          (oder Backspace:"}, {4, "Hier macht man"}, {6, "In dieser Fassung maximal 20 UNDOs."},
          {14, "Übrigens:"}, {24, "REDO (Wiederherstellen)"}}},
        {3, 140, 85, 655, 356, 22, 13, true,  // K = 21.5, to the even 22
         {{0, "SPEICHERN  -  im Arbeitsspeicher"}, {4, "Eine neue Bearbeitung wird erst"},
          {6, "Bearbeitungen gehen verloren"}, {39, "Bearbeitungen kann man mit UNDO"}}},
        {4, 145, 95, 645, 180, 22, 14, true,
         {{0, "  SAVE  -  SPEICHERN in Datei"}, {7, "  Es wird ein Windows-Fenster"}, {17, "  Der Button ist gesperrt"}}},
        {5, 90, 85, 690, 396, 15, 13, true,
         {{0, "SHIFT   Tonhöhe manuell"}, {4, "Eine neue Pitch-Bearbeitung"}, {7, "-  !!  SHIFT-Taste"},
          {41, "Bearbeitungen kann man"}, {43, "BEI GROSSEN"}}},
        {15, 80, 135, 690, 353, 14, 19, true,
         {{0, "TUNE     -  halbautomatische"}, {4, "Ziehe einen Bereich"}, {7, "Die Bearbeitung geht so:"},
          {38, "BEI GROSSEN"}}},
        {27, 90, 135, 690, 250, 15, 19, true,
         {{0, "KLANG    Band oder Stimme:  Taste F12 schaltet um."},
          {13, "Stimme  Die Tonhöhe folgt der Linie, Dauer und Klangfarbe der Stimme"},
          {24, "F12 bei wartender Bearbeitung berechnet sie im neuen KLANG noch einmal."}}},
        {7, 90, 75, 680, 480, 15, 11, true,
         {{0, "KORREKTUR    Zeitversatz"}, {4, "Der Schalter gilt für SHIFT"}, {52, "Die Schalter [TOL]  [BAS]"},
          {55, "Der Schalter [LEI] hat Sonderstatus."}}},
        {24, 90, 85, 690, 376, 15, 13, true,
         {{0, "DETUNE   Künstliche Begleitstimme"}, {37, "Die KORREKTUR (der zeitlichen"}, {39, "Dadurch bekommt man"}}},
        {23, 90, 85, 690, 325, 15, 13, true,
         {{0, "FILTER   Einstellung"}, {4, "Verändert nur die Erkennung"}, {6, "Die Umstellung des Filters"},
          {29, "OFFSET   Kann die Erkennung"}, {32, "Mit F2 wird OFFSET"}, {34, "Der beste Wert"}}},
        {21, 99, 160, 645, 445, 16, 22, true,
         {{0, "LEISE STELLE SUCHEN"}, {2, "Der Schalter gilt IMMER"}, {50, "Die Suchfunktion ist jetzt AN."}}},
        {8, 110, 300, 630, 223, 18, 40, true,  // R = 39.5, to the even 40
         {{0, "  PLAY    Abschnitt spielen"}, {6, "  Änderungen (SPEICHERN)."}, {21, "  Abspielen des gesamten Werkes"}}},
        {14, 130, 300, 630, 223, 20, 40, true,
         {{0, "PLAY BEARBEITUNG"}, {8, "Nach SPEICHERN wird"}, {22, "Abspielen des gesamten Werkes"}}},
        {9, 220, 255, 520, 275, 32, 34, true,  // K = 31.5, to the even 32
         {{0, "LAUTSTÄRKE  ZU BEARBEITENDE DATEI"}, {4, "Lauter:  klick auf rechte"}, {22, "Die Datei lautet:"},
          {24, "/MUSIK/GESANG.WAV"}, {28, "Die Festplatte wird somit geschont."}}},
        {10, 270, 255, 520, 255, 38, 34, true,
         {{0, "LAUTSTÄRKE     Begleit-Spur"}, {9, "MONO und STEREO."}, {16, "In diesem Fall greift"},
          {22, "Momentan keine Datei geladen."}, {24, "Andere Begleitmusik laden:  F3"}}},
        {11, 630, 485, 120, 60, 83, 63, false, {{1, "Blättern"}}},
        {12, 180, 55, 610, 110, 26, 9, true,  // K = 26.5, to the even 26
         {{0, "  EXIT"}, {4, "  Programm beenden."}, {8, "  Vorsicht: speichern Sie"}}},
        {97, 40, 55, 710, 510, 9, 9, true,
         {{0, "MELODRAXIUM"}, {4, "Hauptzweck ist die sanfte Korrektur"}, {6, "Gesangspassagen, mit einer"},
          {29, "Der angezeigte Bereich kann nach oben/unten verschoben werden  (Bass/Sopran)."},
          {49, "Weitere Features sind geplant."}}},
    };
    return all;
}

TEST(HelpPages, EveryPageDrawsItsFrameLinesAndRules) {
    for (const Page& p : pages()) {
        SCOPED_TRACE(testing::Message() << "topic " << p.topic);
        Screen screen;
        const HelpPage* page = helpPageFor(p.topic);
        ASSERT_NE(page, nullptr);
        drawHelpPage(screen.app, *page);
        const Canvas& c = screen.app.canvas;
        const int midY = p.y0 + 3, midX = p.x0 + p.w / 2 + 3;  // clear of the rules
        // The frame is ten nested one-pixel lines that darken outwards, from 110 on the edge
        // itself (k = 0) to 92 at k = 9. The right and bottom edges lie on x0 + w and y0 + h, so
        // the face ends one pixel before them.
        for (int k = 0; k <= 9; ++k) {
            EXPECT_EQ(c.getPixel(p.x0 - k, midY), 110 - 2 * k) << k;
            EXPECT_EQ(c.getPixel(p.x0 + p.w + k, midY), 110 - 2 * k) << k;
            EXPECT_EQ(c.getPixel(midX, p.y0 - k), 110 - 2 * k) << k;
            EXPECT_EQ(c.getPixel(midX, p.y0 + p.h + k), 110 - 2 * k) << k;
        }
        EXPECT_EQ(c.getPixel(p.x0 - 10, midY), 31) << "nothing outside the frame";
        EXPECT_EQ(c.getPixel(p.x0 + p.w - 1, p.y0 + p.h - 1), 115) << "the face";
        // Only the beginning of each line is compared, so a change further along a line goes
        // unnoticed here.
        for (const Line& line : p.lines)
            EXPECT_TRUE(showsLine(c, p.row + line.offset, p.column, toCp437(line.start))) << line.offset;
        if (!p.rules) continue;
        // The first rule: five lines, each 2 pixels shorter on both sides, colours 90 to 106.
        int y = p.y0;
        while (y < p.y0 + p.h && c.getPixel(p.x0 - 8, y) != 90) ++y;
        // The search runs down column x0 - 8, where the frame has 110 - 16 = 94 and never 90, so
        // the first 90 belongs to a rule. Without one, y ends at y0 + h and the test stops here,
        // before the pixel checks.
        ASSERT_LT(y, p.y0 + p.h) << "a rule";
        for (int j = 0; j <= 4; ++j) {
            EXPECT_EQ(c.getPixel(p.x0 - 8 + 2 * j, y + j), 90 + 4 * j) << j;
            EXPECT_EQ(c.getPixel(p.x0 + p.w + 8 - 2 * j, y + j), 90 + 4 * j) << j;
            // The pixel left of each start must still be frame, which is 2 brighter than the rule
            // there: for j = 0, 92 against 90, and for j = 4, 108 against 106. This catches a line
            // that starts too far left.
            EXPECT_NE(c.getPixel(p.x0 - 9 + 2 * j, y + j), 90 + 4 * j) << j;
        }
    }
}

// Every line fits inside its frame, and no rule runs through a line, with the longest values.
TEST(HelpPages, LinesAndRulesStayInsideTheFrameAndApart) {
    Screen screen;
    // Sixty characters are more than either path line shows in full, so the shortened form is the
    // one measured.
    screen.app.workTrack.path = std::string(60, 'W');
    // These three pages have no topic in pages() and are added by address, so that their layout is
    // checked too.
    std::vector<std::pair<const char*, const HelpPage*>> all = {
        {"welcome 1", &kWelcomePageOne}, {"welcome 2", &kWelcomePageTwo}, {"accompaniment", &kAccompanimentPage}};
    for (const Page& p : pages()) all.emplace_back("topic", helpPageFor(p.topic));
    for (const auto& [name, page] : all) {
        const HelpPageFrame& f = page->frame;
        // Worked out from the frame here, since the pages outside the table have no K and R
        // written down.
        const int column = static_cast<int>(roundHalfEven(f.x0 / 8.0 + 4));
        const int row = static_cast<int>(roundHalfEven(f.y0 / 8.0 + 2));
        // Topic 10 words its lines differently with and without a loaded file, so both versions
        // have to fit.
        for (const bool accompaniment : {false, true}) {
            screen.app.accompaniment.path = accompaniment ? std::string(60, 'B') : "";
            for (const HelpPageLine& line : page->lines) {
                const std::string text = helpPageLineText(screen.app, line);
                // The 8 pixel rows of the text plus one above and one below. For R = 9 and offset
                // 3 that is 95 to 104.
                const int top = 8 * (row + line.rowOffset) - 1, bottom = top + 9;
                EXPECT_LE(8 * column + 8 * static_cast<int>(text.size()), f.x0 + f.w) << name << " " << line.text;
                EXPECT_LE(bottom, f.y0 + f.h) << name << " " << line.text;
                for (const int rule : page->rules) {
                    // Rules are placed in pixels from the text origin, not in text rows, and cover
                    // y to y + 4. Beside a line at 95 to 104, a rule must start at 90 or earlier,
                    // or at 105 or later.
                    const int y = 8 * row + rule;
                    EXPECT_TRUE(y + 4 < top || y > bottom) << name << " rule " << rule << " over " << line.text;
                }
            }
        }
    }
}

// The gaps between the topic numbers, with -1 and 0 below them, must give a null pointer and not
// some neighbouring page.
TEST(HelpPages, TopicsWithoutAPageHaveNone) {
    for (const int t : {-1, 0, 6, 16, 17, 18, 19, 20, 22, 25, 26}) EXPECT_EQ(helpPageFor(t), nullptr) << t;
}

TEST(HelpPages, LinesCarryTheirValues) {
    struct Case {
        const char* what;
        int topic;
        // A plain function pointer, so the lambdas in the table cannot capture anything; each
        // works on the state it is given.
        void (*set)(AppState&);
        int offset;
        const char* expected;
    };
    // Each case changes one value and names the line that must follow it. An undo depth of 10 is
    // printed as 9, and the two long paths come out at 50 and 40 characters.
    const Case cases[] = {
        {"UNDO depth 10", 2, [](AppState& a) { a.undo.maxEntries = 10; }, 6, "In dieser Fassung maximal 9 UNDOs."},
        {"LEI off", 21, [](AppState& a) { a.settings.lei = false; }, 50, "Die Suchfunktion ist jetzt AUS."},
        // 51 characters: the first 9, "....", the last 37.
        {"long work path", 9, [](AppState& a) { a.workTrack.path = "/HOME/SAENGERIN/AUFNAHMEN/STROPHE-ZWEI-TAKE-107.WAV"; },
         24, "/HOME/SAE....N/AUFNAHMEN/STROPHE-ZWEI-TAKE-107.WAV"},
        {"accompaniment", 10, [](AppState& a) { a.accompaniment.path = "/MUSIK/PLAYBACK.WAV"; }, 22, "Die Datei lautet:"},
        {"accompaniment path", 10, [](AppState& a) { a.accompaniment.path = "/MUSIK/PLAYBACK.WAV"; }, 24,
         "/MUSIK/PLAYBACK.WAV"},
        // 41 characters: the first 8, "....", the last 28.
        {"long accompaniment path", 10, [](AppState& a) { a.accompaniment.path = "/HOME/BANDPROBE/PLAYBACK-STROPHE-2026.WAV"; },
         24, "/HOME/BA....BE/PLAYBACK-STROPHE-2026.WAV"},
    };
    for (const Case& k : cases) {
        // A new screen for each case, so that a path or switch set by one does not reach the next.
        Screen screen;
        // Has to come before the drawing, which puts the values into the canvas as text.
        k.set(screen.app);
        const HelpPage* page = helpPageFor(k.topic);
        ASSERT_NE(page, nullptr);
        drawHelpPage(screen.app, *page);
        // The result is dereferenced without a check for end(), so a new case needs a topic that
        // is listed in pages(); K and R are taken from there.
        const Page& p = *std::find_if(pages().begin(), pages().end(), [&](const Page& q) { return q.topic == k.topic; });
        EXPECT_TRUE(showsLine(screen.app.canvas, p.row + k.offset, p.column, toCp437(k.expected))) << k.what;
    }
}

}  // namespace
}  // namespace melo
