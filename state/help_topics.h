// The help topics: which screen element is under the pointer, and the three pages that are
// shown without hovering (information, accompaniment question, welcome).
#pragma once

namespace melo::topic {

inline constexpr int None = -1;  // the pointer is over no element
inline constexpr int NoteView = 1;
inline constexpr int Undo = 2;
inline constexpr int Speichern = 3;
inline constexpr int Save = 4;
inline constexpr int Shift = 5;
inline constexpr int Vibrato = 6;
inline constexpr int Korrektur = 7;
inline constexpr int PlayWork = 8;
inline constexpr int WorkVolume = 9;
inline constexpr int AccompVolume = 10;
inline constexpr int Navigation = 11;
inline constexpr int Exit = 12;
inline constexpr int PlayDraft = 14;
inline constexpr int Tune = 15;
inline constexpr int Kalib = 16;
inline constexpr int Tol = 17;
inline constexpr int Bas = 18;
inline constexpr int Marker = 19;
inline constexpr int Fla = 20;
inline constexpr int Lei = 21;
inline constexpr int VoiceRange = 22;
inline constexpr int Filter = 23;
inline constexpr int Detune = 24;
inline constexpr int Zoom = 25;
inline constexpr int Offset = 26;
// The KLANG page: F1 over a switch that acts on the tape only, while the sound is Stimme.
inline constexpr int Klang = 27;
inline constexpr int Information = 97;
inline constexpr int AccompanimentQuestion = 98;
inline constexpr int Welcome = 99;

}  // namespace melo::topic
