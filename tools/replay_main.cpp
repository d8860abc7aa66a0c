// melodraxium-replay SCRIPT OUTDIR: runs the whole program on the headless backend, driven by
// a text script, and writes its snapshots and the program's own files under OUTDIR.
//
// Exit status: 0 when the program ended (its own exit code is printed), 1 when it did not end
// within the virtual-time limit, 2 for usage and script errors, 3 when the program failed
// with an error or a snapshot could not be written.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

#include "app/command_line.h"
#include "app/program.h"
#include "platform/canvas.h"
#include "platform/headless/headless_platform.h"
#include "platform/headless/replay_script.h"
#include "platform/png_writer.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEnded = 0;
constexpr int kNotEnded = 1;
constexpr int kUsageError = 2;
constexpr int kFailure = 3;

std::string withSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

// The folder of this executable, ending "/".
std::string ownFolder(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0, ec);
    return withSlash(self.parent_path().string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCRIPT OUTDIR\n", argc > 0 ? argv[0] : "melodraxium-replay");
        return kUsageError;
    }
    const std::string scriptPath = argv[1];
    std::error_code ec;

    std::ifstream in(scriptPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "%s: cannot read the script\n", scriptPath.c_str());
        return kUsageError;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const fs::path outDir = fs::absolute(argv[2], ec);
    const fs::path tmpDir = outDir / "tmp";
    const fs::path configDir = outDir / "config";
    if (ec || (fs::create_directories(tmpDir, ec), ec) || (fs::create_directories(configDir, ec), ec)) {
        std::fprintf(stderr, "%s: cannot create the output folders: %s\n", argv[2], ec.message().c_str());
        return kUsageError;
    }

    melo::ReplayScript script;
    try {
        melo::ReplayFolders folders;
        folders.outDir = outDir.string();
        folders.scriptDir = fs::absolute(scriptPath, ec).parent_path().string();
        script = melo::parseReplayScript(text, folders);
    } catch (const melo::ReplayScriptError& error) {
        std::fprintf(stderr, "%s:%d: %s\n", scriptPath.c_str(), error.line(), error.message().c_str());
        return kUsageError;
    }

    // The program's command line from the script's `argument` lines, answered as the program
    // answers it.
    const melo::ProgramArguments arguments = melo::parseProgramArguments(script.programArguments);
    if (arguments.command != melo::ProgramCommand::Run) {
        const int code = melo::answerProgramArguments(arguments, stdout, stderr);
        std::printf("exit code %d, virtual time 0.000 s\n", code);
        return kEnded;
    }

    melo::HeadlessPlatform platform;
    platform.setEnvironment("TEMP", tmpDir.string());
    // The session journal's folder: the caller's, so that one run can be killed and the next
    // recover from it; otherwise one inside OUTDIR.
    const char* stateHome = std::getenv("XDG_STATE_HOME");
    platform.setEnvironment("XDG_STATE_HOME",
                            stateHome != nullptr && *stateHome != '\0' ? std::string(stateHome) : (outDir / "state").string());
    platform.setConfigFolder(withSlash(configDir.string()));
    platform.setProgramFolder(ownFolder(argv[0]));

    std::set<std::string> written;
    bool snapshotFailed = false;
    platform.setSnapshotHandler([&](const std::string& name, const melo::ShownFrame& frame) {
        const std::string path = (outDir / (name + ".png")).string();
        if (melo::writeRgbPng(path, melo::Canvas::kWidth, melo::Canvas::kHeight, frame.toRgb().data())) {
            written.insert(name);
        } else {
            std::fprintf(stderr, "cannot write the snapshot %s\n", path.c_str());
            snapshotFailed = true;
        }
    });
    loadReplayScript(platform, script);  // the script's own env lines override TEMP

    int exitCode = 0;
    bool killed = false;
    try {
        exitCode = melo::runProgram(platform, melo::commandLineFilePath(arguments.file), arguments.klang);
    } catch (const melo::ProgramKilled&) {
        killed = true;
    } catch (const melo::VirtualTimeLimitReached& limit) {
        std::printf("did not end within the virtual-time limit (%.3f s)\n",
                    static_cast<double>(limit.limitMs) / 1000.0);
        return kNotEnded;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "the program failed: %s\n", error.what());
        return kFailure;
    }

    // What the file dialogs offered, one line each: kind, initial folder, title.
    {
        std::ofstream dialogs(outDir / "dialogs.txt", std::ios::binary | std::ios::trunc);
        for (const melo::FileDialogRequest& r : platform.dialogRequests())
            dialogs << (r.save ? "save" : "open") << '\t' << r.initialFolder << '\t' << r.title << '\n';
    }
    for (const std::string& name : script.snapshotNames())
        if (!written.count(name))
            std::fprintf(stderr, "snapshot %s not taken: the program ended before it\n", name.c_str());
    if (killed)
        std::printf("killed, virtual time %.3f s\n", static_cast<double>(platform.elapsedUs()) / 1e6);
    else
        std::printf("exit code %d, virtual time %.3f s\n", exitCode,
                    static_cast<double>(platform.elapsedUs()) / 1e6);
    return snapshotFailed ? kFailure : kEnded;
}
