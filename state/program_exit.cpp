#include "state/program_exit.h"

#include "state/app_state.h"

namespace melo {

void endProgram(AppState& app, int exitCode) {
    app.platform.audioStop();
    app.platform.audioClose();
    throw ProgramExit{exitCode};
}

}  // namespace melo
