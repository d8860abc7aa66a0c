/*
 * Builds the shared state, runs start-up and then the endless main loop, and turns the ProgramExit
 * that ends either of them into the exit code.
 */
#include "app/program.h"

#include "state/app_state.h"
#include "app/main_loop.h"
#include "state/program_exit.h"
#include "app/startup.h"

namespace melo {

int runProgram(Platform& platform, const std::string& openFile, const std::string& klang) {
    AppState app(platform);
    app.commandLineFile = openFile;
    app.commandLineKlang = klang;
    try {
        runStartup(app);
        runMainLoop(app);
    } catch (const ProgramExit& exit) {
        return exit.exitCode;
    }
}

}  // namespace melo
