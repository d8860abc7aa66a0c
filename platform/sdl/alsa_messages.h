// Keeps the sound library's own error lines ("ALSA lib ... cannot find card '0'") off the
// terminal: without a sound card the program plays silently by the clock, and a user has
// nothing to do about those lines.
#pragma once

namespace melo::sdl {

// Gives the ALSA library, when SDL has loaded it, an error handler that writes nothing.
// Does nothing where SDL uses another sound system. True when the handler was set.
bool silenceAlsaMessages();

}  // namespace melo::sdl
