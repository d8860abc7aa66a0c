#include "app/program.h"

#include "app/app_state.h"
#include "app/messages.h"
#include "app/program_exit.h"
#include "app/startup.h"

namespace melo {

int runProgram(Platform& platform) {
    AppState app(platform);
    try {
        runStartup(app);
        // The main screen stays until the window is closed.
        for (;;) {
            platform.sleepMs(15);
            if (platform.readKey() == kCloseKey) confirmExit(app);
        }
    } catch (const ProgramExit& exit) {
        return exit.exitCode;
    }
}

}  // namespace melo
