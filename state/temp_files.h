// The program's files in the temporary folder: the audition file and the undo buffers.
//
// The folder is $TEMP, else $TMPDIR, else /tmp. A running copy holds an advisory lock there;
// a second copy that finds the lock held adds its process id to the names of its files, so
// two copies never overwrite each other's audition or undo files.
#pragma once

#include <string>

namespace melo {

struct AppState;

std::string resolveTempFolder(AppState& app);

// Takes the lock in app.tempFolder (or notes that another copy holds it) and sets the name
// suffix for this copy's files.
void claimTempFolder(AppState& app);

// The path of one of this copy's files: tempFolder + "/" + stem + suffix + extension.
std::string tempFilePath(const AppState& app, const std::string& stem, const std::string& extension);

// Opens a file of the temporary folder for writing without following a link planted under
// its name, creating it with mode 0600. Returns the descriptor or -1.
int openTempFileForWriting(const std::string& path);

}  // namespace melo
