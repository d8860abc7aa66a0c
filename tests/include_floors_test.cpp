// The source tree's floors: every `#include "..."` of a source file must name a header of its
// own folder or of a folder that the README's layout table lets it include. The table is read
// from the README itself, so the document and the tree cannot drift apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct FloorTable {
    // folder ("display/") -> the folders it may include; empty set with `anything` true for the
    // folders that may include every header.
    std::map<std::string, std::set<std::string>> mayInclude;
    std::set<std::string> anything;
    // (file, header) pairs that climb on purpose.
    std::set<std::pair<std::string, std::string>> climbs;
};

std::vector<std::string> cellsOf(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    std::getline(in, cell, '|');  // before the first bar
    while (std::getline(in, cell, '|')) cells.push_back(cell);
    if (!cells.empty() && cells.back().find_first_not_of(" \t\r") == std::string::npos) {
        cells.pop_back();
    }
    return cells;
}

std::vector<std::string> backticked(const std::string& text) {
    std::vector<std::string> names;
    static const std::regex quoted("`([^`]+)`");
    for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) {
        names.push_back((*it)[1]);
    }
    return names;
}

FloorTable readFloorTable(const fs::path& readme) {
    std::ifstream in(readme);
    std::string line;
    bool inLayout = false;
    FloorTable table;
    while (std::getline(in, line)) {
        if (line.rfind("## ", 0) == 0) {
            inLayout = line == "## Layout";
            continue;
        }
        if (!inLayout || line.empty() || line[0] != '|') continue;
        const std::vector<std::string> cells = cellsOf(line);
        if (cells.size() == 4) {  // floor | folder | what it holds | may include
            const std::vector<std::string> folders = backticked(cells[1]);
            for (const std::string& folder : folders) {
                if (cells[3].find("anything") != std::string::npos) {
                    table.anything.insert(folder);
                } else {
                    for (const std::string& below : backticked(cells[3])) {
                        table.mayInclude[folder].insert(below);
                    }
                }
            }
        } else if (cells.size() == 3) {  // file | includes | why
            const std::vector<std::string> files = backticked(cells[0]);
            if (files.size() != 1) continue;
            for (const std::string& header : backticked(cells[1])) {
                table.climbs.insert({files[0], header});
            }
        }
    }
    return table;
}

bool isSource(const fs::path& p) {
    return p.extension() == ".cpp" || p.extension() == ".h";
}

// The folder of a path relative to the tree, with a trailing slash ("platform/sdl/").
std::string folderOf(const std::string& relative) {
    const auto slash = relative.rfind('/');
    return slash == std::string::npos ? std::string() : relative.substr(0, slash + 1);
}

bool startsWithAny(const std::string& path, const std::set<std::string>& prefixes) {
    for (const std::string& p : prefixes) {
        if (path.rfind(p, 0) == 0) return true;
    }
    return false;
}

// Every include of a project header that the table does not allow, as "file:line: ...".
std::vector<std::string> climbingIncludes(const fs::path& root, const FloorTable& table) {
    std::vector<std::string> faults;
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name.rfind("build", 0) == 0 || name[0] == '.')) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file() || !isSource(it->path())) continue;
        const std::string file = fs::relative(it->path(), root).generic_string();
        if (startsWithAny(file, table.anything)) continue;
        const std::string folder = folderOf(file);
        const auto allowed = table.mayInclude.find(folder);
        if (allowed == table.mayInclude.end()) {
            faults.push_back(file + ": its folder " + (folder.empty() ? "(top)" : folder) +
                             " has no row in the README's layout table");
            continue;
        }
        std::ifstream in(it->path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string header = m[1];
            const std::string headerFolder = folderOf(header);
            if (headerFolder.empty() || headerFolder == folder) continue;
            if (!table.mayInclude.count(headerFolder)) continue;  // not a project header
            if (allowed->second.count(headerFolder)) continue;
            if (table.climbs.count({file, header})) continue;
            faults.push_back(file + ":" + std::to_string(number) + ": includes \"" + header +
                             "\", which " + folder + " may not include");
        }
    }
    return faults;
}

TEST(IncludeFloors, NoIncludeClimbsAboveItsFolder) {
    const fs::path root = MELODRAXIUM_SOURCE_DIR;
    const FloorTable table = readFloorTable(root / "README.md");
    // The table itself must be there, or the check would pass on nothing.
    ASSERT_TRUE(table.mayInclude.count("platform/"));
    ASSERT_TRUE(table.mayInclude.count("state/"));
    ASSERT_TRUE(table.mayInclude.count("app/"));
    ASSERT_TRUE(table.anything.count("tests/"));
    EXPECT_FALSE(table.mayInclude.at("state/").count("display/"));

    std::string report;
    for (const std::string& fault : climbingIncludes(root, table)) report += fault + "\n";
    EXPECT_TRUE(report.empty()) << report;
}

// The climbs the README keeps on purpose are includes the files still have: a row left behind
// when a file stops climbing (or moves) would hide the next climb of that file.
TEST(IncludeFloors, EveryClimbKeptOnPurposeIsStillThere) {
    const fs::path root = MELODRAXIUM_SOURCE_DIR;
    const FloorTable table = readFloorTable(root / "README.md");
    ASSERT_FALSE(table.climbs.empty());
    static const std::regex include(R"(^\s*#\s*include\s*"([^"]+)\")");
    for (const auto& [file, header] : table.climbs) {
        std::ifstream in(root / file);
        ASSERT_TRUE(in) << file << " is listed in the README but not in the tree";
        bool found = false;
        std::string line;
        while (!found && std::getline(in, line)) {
            std::smatch m;
            found = std::regex_search(line, m, include) && m[1] == header;
        }
        EXPECT_TRUE(found) << file << " no longer includes " << header << " (its README row can go)";
    }
}

}  // namespace
