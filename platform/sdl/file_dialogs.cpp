/*
 * Picks a desktop file dialog, builds its command line and runs it as a child process.
 * chooseDialogCommand settles the kind and program, with findOnPath suited to be its lookup;
 * zenityArguments or kdialogArguments then turns the request into an argument vector for
 * runDialogProcess. That call blocks until the child ends and returns its raw output, which
 * trimDialogOutput reduces to the bare path. The functions share no state beyond the process
 * environment.
 */
#include "platform/sdl/file_dialogs.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

extern char** environ;

namespace melo::sdl {
namespace {

// A variable set to an empty string counts as unset, for the override, the displays and PATH
// alike.
bool present(const char* value) { return value != nullptr && value[0] != '\0'; }

std::string filterName(const FileDialogRequest& request) {
    return request.filterName.empty() ? std::string("WAV-Audio") : request.filterName;
}

std::string filterPattern(const FileDialogRequest& request) {
    return request.pattern.empty() ? std::string("*.WAV") : request.pattern;
}

}  // namespace

DialogCommand chooseDialogCommand(const std::function<const char*(const char*)>& variable,
                                  const std::function<std::string(const std::string&)>& findProgram) {
    // The override is looked at before the displays and is not looked up, so it wins even without
    // a desktop. Any value but "builtin" is run with zenity's arguments, even a path to kdialog.
    if (const char* forced = variable("MELODRAXIUM_DIALOG"); present(forced)) {
        if (std::string_view(forced) == "builtin") return {DialogKind::Drawn, ""};
        return {DialogKind::Zenity, forced};
    }
    if (!present(variable("DISPLAY")) && !present(variable("WAYLAND_DISPLAY")))
        return {DialogKind::Drawn, ""};
    if (std::string zenity = findProgram("zenity"); !zenity.empty())
        return {DialogKind::Zenity, zenity};
    if (std::string kdialog = findProgram("kdialog"); !kdialog.empty())
        return {DialogKind::Kdialog, kdialog};
    return {DialogKind::Drawn, ""};
}

std::string findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string_view folders = present(path) ? path : "/usr/local/bin:/usr/bin:/bin";
    while (true) {
        const std::size_t colon = folders.find(':');
        // Without a further colon, `colon` is npos and substr takes the whole rest. An empty
        // element means the current folder: "/a::/b" tries /a, then ".", then /b.
        std::string folder(folders.substr(0, colon));
        if (folder.empty()) folder = ".";
        const std::string candidate = folder + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) return "";
        folders.remove_prefix(colon + 1);
    }
}

std::string anyCaseGlob(std::string_view pattern) {
    std::string glob;
    for (char ch : pattern) {
        // std::isalpha is undefined for negative values, which the bytes of UTF-8 names can be
        // where char is signed.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (std::isalpha(c)) {
            glob += '[';
            glob += static_cast<char>(std::tolower(c));
            glob += static_cast<char>(std::toupper(c));
            glob += ']';
        } else {
            glob += ch;
        }
    }
    return glob;
}

std::string startFolder(const std::string& folder) {
    std::string start = folder.empty() ? std::string(".") : folder;
    // The trailing slash makes zenity open the folder instead of preselecting a file of that name.
    // `start` is never empty here, so back() is valid.
    if (start.back() != '/') start += '/';
    return start;
}

std::vector<std::string> zenityArguments(const std::string& program, const FileDialogRequest& request) {
    std::vector<std::string> argv = {
        program,
        "--file-selection",
        "--title=" + request.title,
        "--file-filter=" + filterName(request) + " | " + anyCaseGlob(filterPattern(request)),
        "--filename=" + startFolder(request.initialFolder),
    };
    if (request.save) {
        argv.push_back("--save");
        argv.push_back("--confirm-overwrite");
    }
    return argv;
}

std::vector<std::string> kdialogArguments(const std::string& program, const FileDialogRequest& request) {
    // KDE's dialogs take no bracket globs; the lower- and upper-case forms cover the usual
    // names (and KDE compares ignoring case anyway). It asks before overwriting by itself.
    std::string lowerCase = filterPattern(request), upperCase = lowerCase;
    for (char& c : lowerCase) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : upperCase) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "*.WAV" gives "*.wav *.WAV"; a pattern without letters, such as "*", is listed once.
    const std::string patterns = lowerCase == upperCase ? lowerCase : lowerCase + " " + upperCase;
    return {program,
            "--title",
            request.title,
            request.save ? "--getsavefilename" : "--getopenfilename",
            startFolder(request.initialFolder),
            filterName(request) + " (" + patterns + ")"};
}

std::string trimDialogOutput(std::string_view output) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!output.empty() && blank(output.front())) output.remove_prefix(1);
    while (!output.empty() && blank(output.back())) output.remove_suffix(1);
    return std::string(output);
}

DialogProcessResult runDialogProcess(const std::vector<std::string>& argv,
                                     const std::function<void()>& whileWaiting) {
    DialogProcessResult result;
    if (argv.empty()) return result;
    int pipeEnds[2];
    // Close-on-exec keeps both pipe ends out of the dialog program; the dup2 below gives it a copy
    // as standard output without that flag.
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return result;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    std::vector<char*> args;
    // These pointers refer to the strings in `argv`, which must stay unchanged until the spawn
    // returns.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t child = 0;
    // A program name without a slash is searched on the PATH, so an override can be a bare name.
    const int spawned = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this copy of the write end stayed open, read would never report the end of the output.
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        return result;
    }
    result.started = true;

    // Read until the dialog closes its output, then collect its exit status, keeping the
    // window serviced all the while.
    bool reading = true;
    int status = 0;
    bool reaped = false;
    while (true) {
        if (reading) {
            pollfd fd{pipeEnds[0], POLLIN, 0};
            // The 5 ms limit lets `whileWaiting` run while the dialog is silent. poll also wakes
            // when the child closes its end, and read then returns 0.
            if (poll(&fd, 1, 5) > 0) {
                char buffer[4096];
                const ssize_t n = read(pipeEnds[0], buffer, sizeof buffer);
                if (n > 0)
                    result.output.append(buffer, static_cast<std::size_t>(n));
                else if (n == 0 || errno != EINTR)
                    reading = false;
            }
        } else {
            // Waiting starts only after the output has ended, so a child with much to write cannot
            // block on a full pipe. WNOHANG keeps this loop turning if it lingers after closing
            // its output.
            const pid_t done = waitpid(child, &status, WNOHANG);
            if (done == child) reaped = true;
            // A waitpid error other than an interruption ends the loop too; `reaped` stays false
            // and the exit code becomes -1.
            if (done == child || (done < 0 && errno != EINTR)) break;
            usleep(5000);
        }
        whileWaiting();
    }
    close(pipeEnds[0]);
    result.exitCode = reaped && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace melo::sdl
