/*
 * Settles what becomes of a journal found for the work file. offerJournalRecovery first handles
 * the cases that need no question: no journal, one that does not fit the file, one without edits.
 * Otherwise it draws the page, polls for an answer and then discards the journal, applies its
 * edits or ends the program. Each path that returns after a journal was found has discarded it,
 * adopted it or set it aside.
 */
#include "help/recovery_page.h"

#include "display/messages.h"
#include "display/notice_panel.h"
#include "display/redraw_screen.h"
#include "engine/journal_recovery.h"
#include "help/help_pages.h"
#include "platform/cp437.h"
#include "platform/wait.h"
#include "state/app_state.h"
#include "state/program_exit.h"
#include "state/session_journal.h"
#include "state/text_util.h"

namespace melo {

using namespace literals;

namespace {

constexpr int kReportWaitMs = 12000;
constexpr int kRuleBelowFirstRow = 8 * 18;

// The keyboard is emptied on both sides of the wait, so that neither an earlier key nor one
// pressed during the message reaches the main screen; the close button is acted on at both points.
void report(AppState& app, const std::string& line1, const std::string& line2, const std::string& line3) {
    showMessageBox(app, line1, line2, line3);
    drainKeyboardActingOnClose(app);
    waitMs(app.platform, kReportWaitMs);
    drainKeyboardActingOnClose(app);
    redrawScreen(app);
}

// An empty name means the journal was not renamed, so the message says that it stays where it is
// instead of ending in a blank line.
std::string keptAsideLine(const std::string& aside) {
    return aside.empty() ? "Das Journal bleibt unter seinem Namen liegen."_cp437 : aside;
}

void drawRecoveryPage(AppState& app, const FoundJournal& found) {
    app.messages.notice1.clear();
    drawNoticePanel(app);
    drawHelpPageFrame(app, kRecoveryPageFrame);
    for (const RecoveryPageLine& line :
         recoveryPageLines(found.contents.edits.size(), journalTimeText(found.contents.lastTimeSeconds),
                           app.workTrack.path))
        drawHelpPageLine(app, kRecoveryPageFrame, line.rowOffset, line.text);
    // Pixel row of the line with offset 0: 55 / 8 + 2.5 is 9.375, cut to 9, which gives 72. The
    // rule then lies at 72 + 144 = 216, between the lines with offsets 14 and 21.
    const int top = 8 * static_cast<int>(kRecoveryPageFrame.y0 / 8.0 + 2 + 0.5);
    drawHelpPageRule(app, kRecoveryPageFrame, top + kRuleBelowFirstRow);
}

// Reads keys 20 ms apart until J, N or the close button.
RecoveryAnswer askRecovery(AppState& app) {
    Platform& p = app.platform;
    if (drainKeyboard(p)) return RecoveryAnswer::Close;  // pressed while the page was drawn
    for (;;) {
        p.sleepMs(20);
        // With no key waiting, readKey gives an empty string, which maps to None and keeps the
        // loop polling.
        const RecoveryAnswer answer = recoveryAnswerFor(p.readKey());
        if (answer != RecoveryAnswer::None) return answer;
    }
}

}  // namespace

std::vector<RecoveryPageLine> recoveryPageLines(std::size_t count, const std::string& lastTimeText,
                                                const std::string& workPath) {
    return {
        {0, "Ungespeicherte Bearbeitungen gefunden"_cp437},
        {4, "Datei:  "_cp437 + shortenedPath(toCp437(workPath), 50, 9, 37)},
        {7, "Anzahl der Bearbeitungen:  "_cp437 + std::to_string(count)},
        {9, "Letzte Bearbeitung:  "_cp437 + lastTimeText},
        {12, "Das Programm wurde beendet, ohne dass sie mit SAVE gespeichert wurden."_cp437},
        {14, "Wiederhergestellt gelten sie wie mit SPEICHERN übernommen (UNDO geht)."_cp437},
        {21, "J = wiederherstellen,  N = verwerfen"_cp437},
    };
}

RecoveryAnswer recoveryAnswerFor(const std::string& key) {
    if (key == "J" || key == "j") return RecoveryAnswer::Recover;
    if (key == "N" || key == "n") return RecoveryAnswer::Discard;
    if (key == kCloseKey) return RecoveryAnswer::Close;
    return RecoveryAnswer::None;
}

void offerJournalRecovery(AppState& app) {
    std::optional<FoundJournal> found = findJournalForWorkFile(app);
    if (!found) return;
    if (!found->fitsWorkFile) {
        const std::string aside = keepFoundJournalAside(app, *found);
        report(app, "Ungespeicherte Bearbeitungen gefunden, aber die Datei wurde verändert."_cp437,
               "Sie werden nicht übernommen. Das Journal ist aufbewahrt als:"_cp437, keptAsideLine(aside));
        return;
    }
    if (found->contents.edits.empty()) {
        // Every kept edit was undone again: there is nothing to offer.
        discardFoundJournal(app, *found);
        return;
    }

    drawRecoveryPage(app, *found);
    switch (askRecovery(app)) {
        case RecoveryAnswer::Close:
            // The journal stays for the next start.
            app.platform.sleepMs(70);
            // There is no break here: the code relies on endProgram not returning, as control
            // would otherwise run on into the discard case.
            endProgram(app);
        case RecoveryAnswer::Discard:
            discardFoundJournal(app, *found);
            redrawScreen(app);
            return;
        case RecoveryAnswer::Recover:
        case RecoveryAnswer::None: break;
    }
    redrawScreen(app);
    const std::size_t total = found->contents.edits.size();
    // The result counts edits from the front of the list: with 5 edits and a result of 3, the
    // first three are journalled anew below and the message reports 3 of 5.
    const std::size_t kept = applyRecoveredEdits(app, found->contents.edits);
    if (kept == total) {
        adoptFoundJournal(app, *found);
        return;
    }
    // What was kept stays in the track and goes into a journal of its own; the journal with all
    // of it is kept aside.
    const std::string aside = keepFoundJournalAside(app, *found);
    journalRecoveredEdits(app, std::span<const JournalEdit>(found->contents.edits.data(), kept));
    report(app,
           "Nur "_cp437 + std::to_string(kept) + " von " + std::to_string(total) +
               " Bearbeitungen konnten wiederhergestellt werden."_cp437,
           "Das Journal ist aufbewahrt als:"_cp437, keptAsideLine(aside));
}

}  // namespace melo
