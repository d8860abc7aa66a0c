// Finding a chosen file in its folder the way the program expects: names compare ignoring
// case, an exact match is preferred, and the name as it is on disk is kept for opening.
#pragma once

#include <string>

namespace melo {

struct FoundFile {
    bool found = false;
    std::string name;      // the entry's name as it is in the folder
    std::string realPath;  // folder + name
};

// Looks for a regular file (or a link to one) in `folder` whose name equals `name` ignoring
// case; an entry equal to `name` exactly wins over the others.
FoundFile lookUpInFolder(const std::string& folder, const std::string& name);

// A path chosen in the open dialog, in the program's form: upper case, ending in ".WAV" (added
// when the name has no such ending), and the file found for it in its folder.
struct ChosenWavFile {
    std::string path;  // upper case
    FoundFile file;
    // Whether the file exists under that name (its name found, in capitals, ends the path).
    bool usable() const;
    // Message line 1 for a file that is not usable: "Datei ..." + the last 9 characters of the
    // name found (none for a missing file) + "nicht vorhanden oder nicht WAV." (code page 437).
    std::string missingLine() const;
};
ChosenWavFile lookUpChosenWavFile(const std::string& chosen);

// The folder part of a path including its last "/", or "" when there is none.
std::string folderOf(const std::string& path);

}  // namespace melo
