#include "state/settings_file.h"

#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "state/file_lookup.h"

namespace melo {

namespace {

constexpr const char* kFolderKey = "Ordner=";

// The CR left by getline is stripped here and put back by writeLines; a missing file gives an
// empty list.
std::vector<std::string> readLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (in && std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

void writeLines(const std::string& path, const std::vector<std::string>& lines) {
    const std::string configFolder = folderOf(path);
    // Makes the levels parents first: "/a/b/" gives "/a", then "/a/b". Starting at 1 skips the
    // root slash, and mkdir leaves a level that exists unchanged.
    for (std::size_t slash = configFolder.find('/', 1); slash != std::string::npos;
         slash = configFolder.find('/', slash + 1))
        ::mkdir(configFolder.substr(0, slash).c_str(), 0700);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << "\r\n";
}

}  // namespace

std::string readSettingsFolder(const std::string& settingsPath) {
    const std::vector<std::string> lines = readLines(settingsPath);
    // 7 is the length of "Ordner=", so a line with nothing after it also gives "".
    if (lines.empty() || lines.front().size() <= 7) return "";
    return lines.front().substr(7);
}

std::optional<std::string> readSetting(const std::string& settingsPath, const std::string& name) {
    const std::string prefix = name + "=";
    const std::vector<std::string> lines = readLines(settingsPath);
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0) return lines[i].substr(prefix.size());
    return std::nullopt;
}

void writeSettingsFolder(const std::string& settingsPath, const std::string& folder) {
    std::vector<std::string> lines = readLines(settingsPath);
    if (lines.empty()) lines.emplace_back();
    lines.front() = kFolderKey + folder;
    writeLines(settingsPath, lines);
}

void writeSetting(const std::string& settingsPath, const std::string& name,
                  const std::string& value) {
    const std::string prefix = name + "=";
    std::vector<std::string> lines = readLines(settingsPath);
    // An empty folder line holds place 0; a setting stored there would be missed by readSetting,
    // which starts at 1.
    if (lines.empty()) lines.emplace_back(kFolderKey);
    bool replaced = false;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0) {
            lines[i] = prefix + value;
            replaced = true;
        }
    if (!replaced) lines.push_back(prefix + value);
    writeLines(settingsPath, lines);
}

}  // namespace melo
