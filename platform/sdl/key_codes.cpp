#include "platform/sdl/key_codes.h"

#include <algorithm>
#include <string_view>

#include "platform/cp437.h"
#include "platform/key_names.h"
#include "platform/platform.h"

namespace melo::sdl {
namespace {

constexpr SDL_Scancode kNone = SDL_SCANCODE_UNKNOWN;

// Set-1 scan codes 0..88 in order, each with the SDL keys that produce it.
constexpr std::array<std::array<SDL_Scancode, 2>, 89> kSet1 = {{
    {kNone, kNone},                                      // 0
    {SDL_SCANCODE_ESCAPE, kNone},                        // 1
    {SDL_SCANCODE_1, kNone},                             // 2
    {SDL_SCANCODE_2, kNone},
    {SDL_SCANCODE_3, kNone},
    {SDL_SCANCODE_4, kNone},
    {SDL_SCANCODE_5, kNone},
    {SDL_SCANCODE_6, kNone},
    {SDL_SCANCODE_7, kNone},
    {SDL_SCANCODE_8, kNone},
    {SDL_SCANCODE_9, kNone},
    {SDL_SCANCODE_0, kNone},                             // 11
    {SDL_SCANCODE_MINUS, kNone},                         // 12
    {SDL_SCANCODE_EQUALS, kNone},                        // 13
    {SDL_SCANCODE_BACKSPACE, kNone},                     // 14
    {SDL_SCANCODE_TAB, kNone},                           // 15
    {SDL_SCANCODE_Q, kNone},                             // 16
    {SDL_SCANCODE_W, kNone},
    {SDL_SCANCODE_E, kNone},
    {SDL_SCANCODE_R, kNone},
    {SDL_SCANCODE_T, kNone},
    {SDL_SCANCODE_Y, kNone},
    {SDL_SCANCODE_U, kNone},
    {SDL_SCANCODE_I, kNone},
    {SDL_SCANCODE_O, kNone},
    {SDL_SCANCODE_P, kNone},                             // 25
    {SDL_SCANCODE_LEFTBRACKET, kNone},                   // 26
    {SDL_SCANCODE_RIGHTBRACKET, kNone},                  // 27
    {SDL_SCANCODE_RETURN, SDL_SCANCODE_KP_ENTER},        // 28
    {SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL},            // 29
    {SDL_SCANCODE_A, kNone},                             // 30
    {SDL_SCANCODE_S, kNone},
    {SDL_SCANCODE_D, kNone},
    {SDL_SCANCODE_F, kNone},
    {SDL_SCANCODE_G, kNone},
    {SDL_SCANCODE_H, kNone},
    {SDL_SCANCODE_J, kNone},
    {SDL_SCANCODE_K, kNone},
    {SDL_SCANCODE_L, kNone},                             // 38
    {SDL_SCANCODE_SEMICOLON, kNone},                     // 39
    {SDL_SCANCODE_APOSTROPHE, kNone},                    // 40
    {SDL_SCANCODE_GRAVE, kNone},                         // 41
    {SDL_SCANCODE_LSHIFT, kNone},                        // 42
    {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSBACKSLASH},  // 43
    {SDL_SCANCODE_Z, kNone},                             // 44
    {SDL_SCANCODE_X, kNone},
    {SDL_SCANCODE_C, kNone},
    {SDL_SCANCODE_V, kNone},
    {SDL_SCANCODE_B, kNone},
    {SDL_SCANCODE_N, kNone},
    {SDL_SCANCODE_M, kNone},                             // 50
    {SDL_SCANCODE_COMMA, kNone},                         // 51
    {SDL_SCANCODE_PERIOD, kNone},                        // 52
    {SDL_SCANCODE_SLASH, SDL_SCANCODE_KP_DIVIDE},        // 53
    {SDL_SCANCODE_RSHIFT, kNone},                        // 54
    {SDL_SCANCODE_KP_MULTIPLY, kNone},                   // 55
    {SDL_SCANCODE_LALT, SDL_SCANCODE_RALT},              // 56
    {SDL_SCANCODE_SPACE, kNone},                         // 57
    {SDL_SCANCODE_CAPSLOCK, kNone},                      // 58
    {SDL_SCANCODE_F1, kNone},                            // 59
    {SDL_SCANCODE_F2, kNone},
    {SDL_SCANCODE_F3, kNone},
    {SDL_SCANCODE_F4, kNone},
    {SDL_SCANCODE_F5, kNone},
    {SDL_SCANCODE_F6, kNone},
    {SDL_SCANCODE_F7, kNone},
    {SDL_SCANCODE_F8, kNone},
    {SDL_SCANCODE_F9, kNone},
    {SDL_SCANCODE_F10, kNone},                           // 68
    {SDL_SCANCODE_NUMLOCKCLEAR, kNone},                  // 69
    {SDL_SCANCODE_SCROLLLOCK, kNone},                    // 70
    // The cursor block shares its codes with the keypad, as on the PC keyboard.
    {SDL_SCANCODE_HOME, SDL_SCANCODE_KP_7},              // 71
    {SDL_SCANCODE_UP, SDL_SCANCODE_KP_8},                // 72
    {SDL_SCANCODE_PAGEUP, SDL_SCANCODE_KP_9},            // 73
    {SDL_SCANCODE_KP_MINUS, kNone},                      // 74
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_KP_4},              // 75
    {SDL_SCANCODE_KP_5, kNone},                          // 76
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_KP_6},             // 77
    {SDL_SCANCODE_KP_PLUS, kNone},                       // 78
    {SDL_SCANCODE_END, SDL_SCANCODE_KP_1},               // 79
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_KP_2},              // 80
    {SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_KP_3},          // 81
    {SDL_SCANCODE_INSERT, SDL_SCANCODE_KP_0},            // 82
    {SDL_SCANCODE_DELETE, SDL_SCANCODE_KP_PERIOD},       // 83
    {kNone, kNone},                                      // 84
    {kNone, kNone},                                      // 85
    {kNone, kNone},                                      // 86
    {SDL_SCANCODE_F11, kNone},                           // 87
    {SDL_SCANCODE_F12, kNone},                           // 88
}};

// The set-1 scan code an SDL key produces, and whether it is the keypad twin of a cursor key
// (the second SDL key of its entry); 0 for keys without one.
int set1CodeOf(SDL_Scancode scancode, bool& keypadTwin) {
    if (scancode == kNone) return 0;
    for (std::size_t code = 1; code < kSet1.size(); ++code) {
        if (kSet1[code][0] == scancode || kSet1[code][1] == scancode) {
            keypadTwin = kSet1[code][1] == scancode;
            return static_cast<int>(code);
        }
    }
    return 0;
}

// Length of the UTF-8 sequence starting with `lead` (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0 && lead < 0xF8) return 4;
    if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
    if (lead >= 0xC0) return 2;
    return 1;
}

}  // namespace

std::array<SDL_Scancode, 2> sdlScancodesFor(int scanCode) {
    if (scanCode < 0 || scanCode >= static_cast<int>(kSet1.size())) return {kNone, kNone};
    return kSet1[static_cast<std::size_t>(scanCode)];
}

std::string keyDownEntry(SDL_Scancode scancode, SDL_Keycode key, Uint16 modifiers) {
    bool keypadTwin = false;
    const int code = set1CodeOf(scancode, keypadTwin);
    // With Num Lock on the keypad's cursor keys type digits, which arrive as text.
    const bool keypadDigit = keypadTwin && code >= scan::Home && (modifiers & KMOD_NUM);
    const std::string entry = keypadDigit ? std::string() : keyBufferEntry(code, false);
    // Letters, digits and Space arrive as text; control characters and extended keys here.
    if (entry.size() == 2 || (entry.size() == 1 && static_cast<unsigned char>(entry[0]) < 32)) return entry;
    // Ctrl with a letter types its control character (Ctrl+A is CHR(1)); SDL sends no text
    // for it. The letter is taken from the layout, so Ctrl+Z is Z on any keyboard.
    if ((modifiers & KMOD_CTRL) && !(modifiers & KMOD_ALT) && key >= SDLK_a && key <= SDLK_z)
        return std::string(1, static_cast<char>(key - SDLK_a + 1));
    // Space with Ctrl (the audition of the waiting edit) brings no text event either; it
    // types a blank as on a PC keyboard.
    if ((modifiers & KMOD_CTRL) && !(modifiers & KMOD_ALT) && code == scan::Space) return " ";
    return "";
}

std::string typedCharacters(const char* utf8) {
    std::string out;
    const std::string_view text(utf8);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = std::min(sequenceLength(static_cast<unsigned char>(text[i])),
                                            text.size() - i);
        const std::string_view character = text.substr(i, length);
        i += length;
        if (character.size() == 1 &&
            (static_cast<unsigned char>(character[0]) < 32 || character[0] == 127))
            continue;
        const std::string converted = toCp437(character);
        // toCp437 writes '?' for what the font cannot show; such a character is not typed.
        if (converted.size() != 1 || (converted == "?" && character != "?")) continue;
        out += converted;
    }
    return out;
}

}  // namespace melo::sdl
