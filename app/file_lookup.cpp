/*
 * Splits the folder off a path and searches a folder for a name regardless of case, gathering
 * every match before choosing one, so the result does not depend on the order in which the folder
 * is read.
 */
#include "app/file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "app/text_util.h"

namespace melo {

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    // Keeping the slash lets a name be appended directly: "a/b.wav" gives "a/".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

FoundFile lookUpInFolder(const std::string& folder, const std::string& name) {
    FoundFile result;
    const std::string dirPath = folder.empty() ? "." : folder;
    DIR* dir = ::opendir(dirPath.c_str());
    if (!dir) return result;
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (!equalsIgnoringCase(entryName, name)) continue;
        struct stat info {};
        const std::string full = (folder.empty() ? std::string() : folder) + entryName;
        // stat follows links, so a link counts by its target and a dangling one is skipped.
        if (::stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) matches.push_back(entryName);
    }
    ::closedir(dir);
    if (matches.empty()) return result;
    // Without an exact match, the first in byte order wins.
    std::sort(matches.begin(), matches.end());
    const auto exact = std::find(matches.begin(), matches.end(), name);
    result.found = true;
    result.name = exact != matches.end() ? *exact : matches.front();
    result.realPath = folder + result.name;
    return result;
}

}  // namespace melo
