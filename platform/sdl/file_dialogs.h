// Open and save dialogs of the desktop: zenity or kdialog, run as a separate process with an
// argument vector (never through a shell). The command can be replaced through the
// environment variable MELODRAXIUM_DIALOG: a program called exactly like zenity, or "builtin"
// for the dialog drawn in the window (drawn_file_dialog.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace melo::sdl {

enum class DialogKind { Zenity, Kdialog, Drawn };

struct DialogCommand {
    DialogKind kind = DialogKind::Drawn;
    std::string program;  // for Zenity and Kdialog
};

// Which dialog to use. `variable` reads an environment variable (null when unset); `findProgram`
// finds an executable by name on the PATH ("" when there is none). A desktop dialog needs a
// display (DISPLAY or WAYLAND_DISPLAY); an override is used as it is.
DialogCommand chooseDialogCommand(const std::function<const char*(const char*)>& variable,
                                  const std::function<std::string(const std::string&)>& findProgram);

// The full path of an executable found on $PATH, or "".
std::string findOnPath(const std::string& name);

// "*.WAV" as a glob that matches any case: "*.[wW][aA][vV]".
std::string anyCaseGlob(std::string_view pattern);

// The folder a dialog starts in, ending "/" ("./" for an empty one).
std::string startFolder(const std::string& folder);

std::vector<std::string> zenityArguments(const std::string& program, const FileDialogRequest& request);
std::vector<std::string> kdialogArguments(const std::string& program, const FileDialogRequest& request);

// The path a dialog printed, without surrounding blanks and line ends.
std::string trimDialogOutput(std::string_view output);

struct DialogProcessResult {
    bool started = false;
    int exitCode = -1;   // -1 when it ended by a signal
    std::string output;  // what it wrote to its standard output
};

// Runs the dialog and waits for it, calling `whileWaiting` every few milliseconds so the
// program's window stays alive. Its standard error is discarded (toolkit chatter).
DialogProcessResult runDialogProcess(const std::vector<std::string>& argv,
                                     const std::function<void()>& whileWaiting);

}  // namespace melo::sdl
