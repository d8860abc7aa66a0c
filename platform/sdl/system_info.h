// What the program asks the operating system about itself: free memory, where the program
// lives and where its settings belong.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace melo::sdl {

// MemAvailable of a /proc/meminfo text in bytes, limited to 4294967295; empty when the text
// has no such line.
std::optional<std::uint32_t> memAvailableBytes(std::string_view meminfo);

// MemAvailable of this machine; falls back to the free pages when /proc/meminfo lacks it.
std::uint32_t availableMemoryBytes();

// The folder of the running executable, ending "/".
std::string programFolder();

// $XDG_CONFIG_HOME/melodraxium/, else $HOME/.config/melodraxium/ (each ending "/"). A relative
// or empty XDG_CONFIG_HOME is ignored, as the XDG rules say. Null pointers stand for unset.
std::string configFolderFor(const char* xdgConfigHome, const char* home);

}  // namespace melo::sdl
