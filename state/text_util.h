// Small text helpers for paths and message lines (single-byte text).
#pragma once

#include <string>
#include <string_view>

namespace melo {

std::string trimBlanks(std::string_view text);       // leading and trailing blanks removed
std::string toUpperAscii(std::string_view text);
std::string toLowerAscii(std::string_view text);
bool endsWith(std::string_view text, std::string_view tail);
std::string lastChars(std::string_view text, std::size_t count);  // the whole text if shorter
bool equalsIgnoringCase(std::string_view a, std::string_view b);
// A text longer than `limit` as its first `head` characters, "...." and its last `tail`.
std::string shortenedPath(std::string_view path, std::size_t limit, std::size_t head, std::size_t tail);

}  // namespace melo
