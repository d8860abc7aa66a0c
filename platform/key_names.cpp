/*
 * Translates between key names, scan codes and keyboard-buffer entries. The letter rows, the digit
 * range and the function-key codes are worked out by small helpers, while kNamedKeys lists the
 * other keys for both name lookups. A key added to that table gains its name in both directions,
 * but what it types is decided separately in keyBufferEntry.
 */
#include "platform/key_names.h"

#include <array>
#include <cctype>

#include "platform/platform.h"

namespace melo {
namespace {

struct NamedKey {
    std::string_view name;
    int scanCode;
};

// Letters in the order of their scan codes, row by row of the keyboard.
constexpr std::string_view kLetterRow1 = "QWERTYUIOP";  // 16..25
constexpr std::string_view kLetterRow2 = "ASDFGHJKL";   // 30..38
constexpr std::string_view kLetterRow3 = "ZXCVBNM";     // 44..50

// Searched from the front in both directions; the spelling here is the one keyNameForScanCode
// returns.
constexpr std::array<NamedKey, 19> kNamedKeys = {{
    {"Esc", scan::Esc},           {"Backspace", scan::Backspace}, {"Tab", scan::Tab},
    {"Enter", scan::Enter},       {"Ctrl", scan::Ctrl},           {"LShift", scan::LShift},
    {"RShift", scan::RShift},     {"Alt", scan::Alt},             {"Space", scan::Space},
    {"Home", scan::Home},         {"Up", scan::Up},               {"PageUp", scan::PageUp},
    {"Left", scan::Left},         {"Right", scan::Right},         {"End", scan::End},
    {"Down", scan::Down},         {"PageDown", scan::PageDown},   {"Insert", scan::Insert},
    {"Delete", scan::Delete},
}};

// F1..F10 have consecutive codes; F11 and F12 lie elsewhere.
int functionKeyScanCode(int number) {
    // F5 gives 59 + 5 - 1 = 63.
    if (number >= 1 && number <= 10) return scan::F1 + number - 1;
    if (number == 11) return scan::F11;
    if (number == 12) return scan::F12;
    // No key here has code 0, so callers can use it as "none" in a plain condition.
    return 0;
}

int functionKeyNumber(int scanCode) {
    if (scanCode >= scan::F1 && scanCode <= scan::F10) return scanCode - scan::F1 + 1;
    if (scanCode == scan::F11) return 11;
    if (scanCode == scan::F12) return 12;
    return 0;
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter: tolower is undefined for a negative char, which bytes above 127 can be.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The upper-case letter of a scan code, or 0.
char letterForScanCode(int code) {
    // Code 32 gives index 2 of the second row, 'D'. Codes between the rows fall through to 0.
    if (code >= 16 && code < 16 + static_cast<int>(kLetterRow1.size())) return kLetterRow1[code - 16];
    if (code >= 30 && code < 30 + static_cast<int>(kLetterRow2.size())) return kLetterRow2[code - 30];
    if (code >= 44 && code < 44 + static_cast<int>(kLetterRow3.size())) return kLetterRow3[code - 44];
    return 0;
}

// The digit of a scan code, or 0.
char digitForScanCode(int code) {
    // Digit0 follows 9 on the keyboard, so it needs its own case; code 4 gives '1' + 2 = '3'.
    if (code >= scan::Digit1 && code < scan::Digit0) return static_cast<char>('1' + code - scan::Digit1);
    if (code == scan::Digit0) return '0';
    return 0;
}

}  // namespace

std::optional<int> scanCodeForKeyName(std::string_view name) {
    for (const NamedKey& key : kNamedKeys)
        if (equalIgnoringCase(name, key.name)) return key.scanCode;
    // The length test leaves a lone "F" to the letter search below, and a leading zero as in "F05"
    // is not accepted.
    if ((name.size() == 2 || name.size() == 3) && (name[0] == 'F' || name[0] == 'f') &&
        name[1] >= '1' && name[1] <= '9') {
        int number = name[1] - '0';
        if (name.size() == 3) {
            if (name[2] < '0' || name[2] > '9') return std::nullopt;
            number = number * 10 + (name[2] - '0');
        }
        // "F12" arrives here as 1 * 10 + 2 = 12; "F13" gets 0 and so has no code.
        if (const int code = functionKeyScanCode(number)) return code;
        return std::nullopt;
    }
    if (name.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
        // Inverts the two helpers by trying every code, so the letter rows need no second table.
        for (int code = 0; code < scan::Count; ++code)
            if (letterForScanCode(code) == c || digitForScanCode(code) == c) return code;
    }
    return std::nullopt;
}

std::string keyNameForScanCode(int scanCode) {
    if (const char c = letterForScanCode(scanCode)) return std::string(1, c);
    if (const char c = digitForScanCode(scanCode)) return std::string(1, c);
    if (const int number = functionKeyNumber(scanCode)) return "F" + std::to_string(number);
    for (const NamedKey& key : kNamedKeys)
        if (key.scanCode == scanCode) return std::string(key.name);
    return "";
}

// Shift affects letters only; a digit key gives its digit either way.
std::string keyBufferEntry(int scanCode, bool shiftHeld) {
    if (const char c = letterForScanCode(scanCode))
        return std::string(1, shiftHeld ? c : static_cast<char>(std::tolower(c)));
    if (const char c = digitForScanCode(scanCode)) return std::string(1, c);
    // Builds the zero byte by count, because a "\0" literal would convert to an empty string.
    const auto extended = [](int code) { return std::string(1, '\0') + static_cast<char>(code); };
    switch (scanCode) {
        case scan::Space: return " ";
        case scan::Enter: return "\r";
        case scan::Esc: return "\x1b";
        case scan::Backspace: return "\b";
        case scan::Tab: return "\t";
        // The buffer codes of F11 and F12 differ from their scan codes 87 and 88; the other
        // extended keys use the scan code itself.
        case scan::F11: return extended(133);
        case scan::F12: return extended(134);
        case scan::Home: case scan::Up: case scan::PageUp: case scan::Left: case scan::Right:
        case scan::End: case scan::Down: case scan::PageDown: case scan::Insert: case scan::Delete:
            return extended(scanCode);
        default: break;
    }
    if (scanCode >= scan::F1 && scanCode <= scan::F10) return extended(scanCode);
    // Shift, Ctrl and Alt end up here, so pressing them types nothing.
    return "";
}

}  // namespace melo
