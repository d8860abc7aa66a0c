// The VIBRATO help page: the one place where the vibrato's rate and its extra strength are set.
// The arrow keys change the two values while the page is shown; the next render uses them.
#pragma once

#include <string>

namespace melo {

struct AppState;

// One pass of the rate keys: `direction` +1 (right arrow), -1 (left arrow) or 0 (none). The
// steps grow with the rate (0.5 Hz up to 10, then 1, 2, 4 ... and round values above 45), and
// stop at 1.5 and 200 Hz. The result is always a multiple of 0.5.
float stepVibratoRate(float rate, int direction);

// One pass with the arrow keys as held: the left arrow's step comes first, then the right
// arrow's step from the value just computed, so holding both can still move the rate.
float stepVibratoRate(float rate, bool leftHeld, bool rightHeld);

// The rate as the page prints it: "###.#" below 10 Hz, "#####" from 10 Hz on (five cells).
std::string vibratoRateText(float rate);

// Shows the page, drops a waiting draft, runs the settings loop (left/right arrow: rate,
// up/down arrow: strength 1 to 4, shown as 100 to 400 %) until a mouse button, Esc, Space or
// Enter is pressed, and shows it again while F1 is still held. Returns after the main screen
// has been redrawn and the key or button that left the page has been released. The window's
// close button leaves the page and asks the exit question.
void vibratoSettingsPage(AppState& app);

}  // namespace melo
