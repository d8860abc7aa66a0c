/*
 * Builds new strings from views and leaves the input untouched. Case changes cover only A-Z and
 * a-z, independent of the locale, so other bytes, accented letters included, pass unchanged and
 * must match exactly in equalsIgnoringCase.
 */
#include "state/text_util.h"

#include <algorithm>
#include <cctype>

namespace melo {

std::string trimBlanks(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::size_t first = 0, last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    return std::string(text.substr(first, last - first));
}

std::string toUpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

std::string toLowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool endsWith(std::string_view text, std::string_view tail) {
    // The size test comes first, since the unsigned subtraction would wrap for a tail longer than
    // the text.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

std::string lastChars(std::string_view text, std::size_t count) {
    return std::string(text.size() <= count ? text : text.substr(text.size() - count));
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return toUpperAscii(a) == toUpperAscii(b);
}

std::string shortenedPath(std::string_view path, std::size_t limit, std::size_t head, std::size_t tail) {
    if (path.size() <= limit) return std::string(path);
    // The result has head + 4 + tail characters whatever the limit: head 5 and tail 8 give 17.
    return std::string(path.substr(0, head)) + "...." + lastChars(path, tail);
}

}  // namespace melo
