// How SDL's keyboard maps onto the PC keyboard the program reads: set-1 scan codes for held
// keys, and the keyboard-buffer entries of the keys that type no text (Enter, Esc, the function
// and cursor keys ...). Printable characters come from SDL's text events instead, so they
// follow the user's keyboard layout; only with Ctrl held, when SDL sends no text, do a letter
// (its control character) and Space (a blank) come from the key-down event.
#pragma once

#include <SDL_keyboard.h>

#include <array>
#include <string>

namespace melo::sdl {

// The SDL scancodes that count as the set-1 scan code `scanCode` being held: up to two keys
// (left and right Ctrl, a cursor key and its keypad twin ...). Unused slots are
// SDL_SCANCODE_UNKNOWN; a code without a key maps to none.
std::array<SDL_Scancode, 2> sdlScancodesFor(int scanCode);

// The buffer entry a key press types from its key-down event, or "" when the key types nothing
// there (its text, if any, arrives as a text event). `modifiers` is SDL's modifier state.
std::string keyDownEntry(SDL_Scancode scancode, SDL_Keycode key, Uint16 modifiers);

// The code-page-437 bytes of a UTF-8 text event, one byte per character typed. Characters
// without a code-page-437 glyph and control characters are dropped.
std::string typedCharacters(const char* utf8);

}  // namespace melo::sdl
