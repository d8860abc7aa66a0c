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

// The folder part of a path including its last "/", or "" when there is none.
std::string folderOf(const std::string& path);

}  // namespace melo
