/*
 * Pairs the upper-cased form of a chosen path with the real file behind it. The path is split at
 * its last slash, the folder part is scanned for regular files whose name matches ignoring case,
 * and the name found is then compared with the upper-cased path to tell whether the choice can be
 * used.
 */
#include "state/file_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "state/text_util.h"
#include "platform/cp437.h"

namespace melo {

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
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
        if (::stat(full.c_str(), &info) == 0 && S_ISREG(info.st_mode)) matches.push_back(entryName);
    }
    ::closedir(dir);
    if (matches.empty()) return result;
    // Sorting makes the fallback independent of the order in which readdir delivers entries.
    std::sort(matches.begin(), matches.end());
    const auto exact = std::find(matches.begin(), matches.end(), name);
    result.found = true;
    result.name = exact != matches.end() ? *exact : matches.front();
    result.realPath = folder + result.name;
    return result;
}

ChosenWavFile lookUpChosenWavFile(const std::string& chosen) {
    ChosenWavFile result;
    result.path = toUpperAscii(chosen);
    // For "songs/take" the path becomes "SONGS/TAKE.WAV" and the name searched is "take.WAV",
    // which also matches "Take.wav" on disc.
    std::string typedName = chosen.substr(folderOf(chosen).size());
    if (!endsWith(result.path, ".WAV")) {
        result.path += ".WAV";
        typedName += ".WAV";
    }
    result.file = lookUpInFolder(folderOf(chosen), typedName);
    return result;
}

bool ChosenWavFile::usable() const { return file.found && endsWith(path, toUpperAscii(file.name)); }

std::string ChosenWavFile::missingLine() const {
    return toCp437("Datei ...") + lastChars(toCp437(file.name), 9) + toCp437("nicht vorhanden oder nicht WAV.");
}

}  // namespace melo
