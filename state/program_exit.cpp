/*
 * Stops and closes audio, removes temporary files, settles the journal, then throws ProgramExit
 * carrying the exit code.
 */
#include "state/program_exit.h"

#include "state/app_state.h"
#include "state/session_journal.h"
#include "state/temp_files.h"

namespace melo {

void endProgram(AppState& app, int exitCode) {
    app.platform.audioStop();
    app.platform.audioClose();
    removeOwnTempFiles(app);
    closeJournalAtEnd(app);
    throw ProgramExit{exitCode};
}

}  // namespace melo
