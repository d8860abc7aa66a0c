#include "audio/edit_journal.h"

#include "display/cursor_shape.h"
#include "display/messages.h"
#include "display/redraw_screen.h"
#include "platform/cp437.h"
#include "platform/wait.h"
#include "state/app_state.h"
#include "state/checked_file.h"
#include "state/session_journal.h"

namespace melo {

using namespace literals;

namespace {

constexpr int kReportWaitMs = 12000;

std::string journalWriteReason(int err) {
    switch (classifyWriteError(err)) {
        case WriteFailure::DiscFull: return "Im Ordner des Journals ist kein Platz mehr frei."_cp437;
        case WriteFailure::NotAllowed: return "In den Ordner des Journals darf nicht geschrieben werden."_cp437;
        case WriteFailure::NoFolder:
        case WriteFailure::FolderInTheWay:
        case WriteFailure::Other: break;
    }
    return "Fehler beim Schreiben des Journals."_cp437;
}

// Said once when the journal stops working; it starts again by itself once a record fits.
void reportJournalOff(AppState& app, JournalWrite outcome) {
    if (outcome != JournalWrite::WentOff) return;
    showMessageBox(app, "Wiederherstellung nach Absturz ist aus: das Journal ist nicht schreibbar."_cp437,
                   journalWriteReason(app.journal.lastError),
                   "Die Bearbeitung bleibt behalten. Das Journal geht wieder an, wenn Platz ist."_cp437);
    setCursorShape(app, CursorShape::Normal);
    waitMs(app.platform, kReportWaitMs);
    redrawScreen(app);
    // The key that ended the wait must not act as well; a close of the window still does.
    drainKeyboardActingOnClose(app);
}

}  // namespace

void recordKeptEdit(AppState& app, std::int32_t first, std::int32_t count) {
    reportJournalOff(app, journalKeptEdit(app, first, count));
}

void recordUndo(AppState& app, std::int32_t first, std::int32_t count, bool restored) {
    reportJournalOff(app, journalUndo(app, first, count, restored));
}

void recordSaved(AppState& app, const std::string& savedPath) { journalAfterSave(app, savedPath); }

}  // namespace melo
