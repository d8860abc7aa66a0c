// The settings file: its first line "Ordner=" + the folder of the last work file, then one line
// "NAME=VALUE" for each further setting the user chose (a switch, a mode, a scale). Every line
// ends in CR LF. A program that knows only the first line reads such a file as before; lines it
// does not know are kept when a setting is written.
#pragma once

#include <optional>
#include <string>

namespace melo {

// The names of the further settings.
inline constexpr const char* kTuneFollowsDotsSetting = "TuneFolgtPunkten";  // "1" or "0"

// The folder of the first line, or "" when the file is missing or has no such line.
std::string readSettingsFolder(const std::string& settingsPath);

// The value of NAME, or nothing when the file has no line for it.
std::optional<std::string> readSetting(const std::string& settingsPath, const std::string& name);

// Writes the folder line, keeping every other line. The settings folder (and its parent) is made
// on first use with access for the user alone.
void writeSettingsFolder(const std::string& settingsPath, const std::string& folder);

// Sets NAME to VALUE, keeping the folder line and every other setting.
void writeSetting(const std::string& settingsPath, const std::string& name,
                  const std::string& value);

}  // namespace melo
