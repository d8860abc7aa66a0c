#include "app/program.h"

#include "app/app_state.h"
#include "app/program_exit.h"
#include "app/test_picture.h"

namespace melo {

int runProgram(Platform& platform) {
    AppState app(platform);
    app.startTime = platform.clock();
    try {
        runTestPicture(app);
    } catch (const ProgramExit& exit) {
        return exit.exitCode;
    }
}

}  // namespace melo
