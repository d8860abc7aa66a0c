// Conversion between the UTF-8 of the source files and the code-page-437 bytes the 8 x 8 font
// draws. Every German text is written in UTF-8 in the source and converted once, here.
#pragma once

#include <string>
#include <string_view>

namespace melo {

// UTF-8 to code page 437. ASCII stays as it is; the characters of code page 437 (umlauts,
// ß, box drawing, ...) become their single byte; anything else becomes '?'. Bytes that do not
// form valid UTF-8 are passed through unchanged.
std::string toCp437(std::string_view utf8);

// Code page 437 to UTF-8 (for window titles, dialog titles and file names handed to the
// operating system). Bytes below 128 stay as they are.
std::string fromCp437(std::string_view cp437);

namespace literals {
// "Datei öffnen"_cp437 is the text as the font draws it.
inline std::string operator""_cp437(const char* text, std::size_t length) {
    return toCp437(std::string_view(text, length));
}
}  // namespace literals

}  // namespace melo
