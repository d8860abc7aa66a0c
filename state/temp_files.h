// The program's files in the temporary folder: the audition file and the undo buffers.
//
// They live in a folder of the user's own inside $TEMP (else $TMPDIR, else /tmp):
// "melodraxium-UID", created 0700. A folder of that name is used only when lstat shows a real
// folder (not a link) owned by the user with no access for anyone else; otherwise the program
// makes a fresh one with mkdtemp. Nobody else can then plant a file or a link where the
// program writes, and nothing an audition or an edit depends on lies open to other users.
// Files are created 0600 and opened without following links.
//
// A running copy holds an advisory lock in the folder; a second copy that finds the lock held
// adds its process id to the names of its files (so two copies never overwrite each other's
// audition or undo files) and removes those files when it ends. When the folder is removed
// while a copy runs, its lock goes with it: before it writes, a copy makes the folder again
// if need be and takes the lock again, so that a copy started meanwhile and this one still
// use names of their own.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace melo {

struct AppState;

// $TEMP, else $TMPDIR, else /tmp, without trailing slashes: where the private folder is made.
std::string resolveTempFolder(AppState& app);

struct PrivateTempFolder {
    std::string path;          // "" when no folder could be made (base missing or unwritable)
    bool madeForThisRun = false;  // a mkdtemp folder: nobody finds it again, so it goes at exit
};

// The user's private folder inside `base`: base/melodraxium-UID, created 0700 or taken as it
// is when it passes the checks above; else a fresh base/melodraxium-UID-XXXXXX.
PrivateTempFolder makePrivateTempFolder(const std::string& base);

// Start-up: sets app.tempFolder to the private folder (when none can be made, to the name it
// would have, so that every write there fails and is reported) and claims it.
void prepareTempFolder(AppState& app);

// Takes the lock in app.tempFolder (or notes that another copy holds it) and sets the name
// suffix for this copy's files.
void claimTempFolder(AppState& app);

// Before a file of the temporary folder is written: when the folder this copy claimed is no
// longer the one under app.tempFolder's name (removed, perhaps made again by another copy),
// makes the private folder again if it is missing and claims it again. Returns true when the
// names of this copy's files changed with it (tempFilePath gives other names now).
bool keepTempFolderClaimed(AppState& app);

// The path of one of this copy's files: tempFolder + "/" + stem + suffix + extension.
std::string tempFilePath(const AppState& app, const std::string& stem, const std::string& extension);

// Opens a file of the temporary folder for writing as a new, empty file of this user with mode
// 0600: whatever stood under its name before (a file, a link) is removed first and never
// written through. Returns the descriptor or -1.
int openTempFileForWriting(const std::string& path);

// Opens a file of the temporary folder for reading without following a link under its name;
// only a regular file of this user is opened. Returns the descriptor or -1.
int openTempFileForReading(const std::string& path);

// The one way the program writes a temporary file: all of `bytes` into a new file at `path`
// (openTempFileForWriting). Returns false, leaving no file behind, when it could not be
// written completely (folder missing or not writable, disk full).
bool writeTempFile(const std::string& path, std::span<const std::uint8_t> bytes);

// At the end of this copy: removes the files named with its process id, and a folder made for
// this run with everything in it. The plain names stay for the next run.
void removeOwnTempFiles(AppState& app);

}  // namespace melo
