// Key names and keyboard-buffer encodings by set-1 scan code.
//
// The replay scripts name keys ("F5", "LShift", "A"); the headless backend turns a key press
// into the buffer entry a real key press types: one character for a plain key, CHR(0) + a code
// for an extended key, nothing for Shift, Ctrl and Alt.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace melo {

// The scan code of a key name, ignoring case: Esc, Enter, Space, Backspace, Tab, F1..F12,
// Home, End, PageUp, PageDown, Left, Right, Up, Down, LShift, RShift, Ctrl, Alt, Insert,
// Delete, the letters A..Z and the digits 0..9. Empty for an unknown name.
std::optional<int> scanCodeForKeyName(std::string_view name);

// The name of a scan code as scanCodeForKeyName spells it, or "" for a code without a name.
std::string keyNameForScanCode(int scanCode);

// What pressing the key puts into the keyboard buffer: letters in lower case (upper case while
// a Shift key is held), digits, " ", "\r", "\x1b", "\b", "\t", and CHR(0) + CHR(n) for the
// extended keys (F1..F10 59..68, Home 71, Up 72, PageUp 73, Left 75, Right 77, End 79,
// Down 80, PageDown 81, Insert 82, Delete 83, F11 133, F12 134). "" for the modifier keys
// and for codes without a name.
std::string keyBufferEntry(int scanCode, bool shiftHeld);

}  // namespace melo
