// Waiting and draining the keyboard, the two ways the program pauses for the user.
#pragma once

namespace melo {

class Platform;

// Sleeps `ms` milliseconds. A wait of more than 99 ms sleeps in steps of 50 ms and ends early
// as soon as a key is waiting in the keyboard buffer (the key stays there); shorter waits are
// never cut short.
void waitMs(Platform& platform, int ms);

// Reads keys until the keyboard buffer is empty. Returns whether the window's close button was
// among them: the caller acts on that as on a close read at that moment.
bool drainKeyboard(Platform& platform);

}  // namespace melo
