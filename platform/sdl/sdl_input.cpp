// Keyboard and mouse of the SDL platform: events into the keyboard buffer, held keys from
// SDL's keyboard state, the pointer from SDL's mouse state.
#include "platform/sdl/key_codes.h"
#include "platform/sdl/sdl_platform.h"

namespace melo {

void SdlPlatform::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
}

void SdlPlatform::handleEvent(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            keys_.push(kCloseKey);
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) keys_.push(kCloseKey);
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) reshowWindow();
            // A new size (after F11) brings a new window surface: the next look shows the
            // whole frame on it.
            if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                shownPixels_.clear();
                shownVersion_ = ~std::uint64_t{0};
            }
            break;
        case SDL_KEYDOWN:
            // Repeats count like fresh presses, as on a real keyboard.
            if (!discardTyped_)
                keys_.push(sdl::keyDownEntry(event.key.keysym.scancode, event.key.keysym.sym,
                                             event.key.keysym.mod));
            break;
        case SDL_TEXTINPUT:
            if (!discardTyped_)
                for (char ch : sdl::typedCharacters(event.text.text)) keys_.push(std::string(1, ch));
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) buttonLatch_.pressed(kLeftButton);
            if (event.button.button == SDL_BUTTON_RIGHT) buttonLatch_.pressed(kRightButton);
            break;
        case SDL_MOUSEWHEEL: {
            // SDL counts away from the user as positive; the program counts towards the user.
            const int y = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y
                                                                           : event.wheel.y;
            wheel_ -= y;
            break;
        }
        default:
            break;
    }
}

PointerState SdlPlatform::pointer() {
    service(true);
    PointerState state;
    int x = 0, y = 0;
    const Uint32 buttons = SDL_GetMouseState(&x, &y);
    // The window shows every canvas pixel as a scale_ x scale_ square: the pointer is given in
    // canvas pixels.
    const bool inside = SDL_GetMouseFocus() == window_ && x >= 0 && x < Canvas::kWidth * scale_ && y >= 0 &&
                        y < Canvas::kHeight * scale_;
    state.x = inside ? x / scale_ : -1;
    state.y = y >= 0 ? y / scale_ : -((-y + scale_ - 1) / scale_);
    int held = 0;
    if (buttons & SDL_BUTTON_LMASK) held |= kLeftButton;
    if (buttons & SDL_BUTTON_RMASK) held |= kRightButton;
    // A click that came and went before this look still shows as pressed until the next sleep.
    state.buttons = buttonLatch_.report(held);
    state.wheel = wheel_;
    return state;
}

void SdlPlatform::movePointer(int x, int y) {
    // Into the pixel's square at the place the pointer has inside its square now, so a nudge
    // and back leaves it where the user put it (the middle when it is outside the window).
    int nowX = -1, nowY = -1;
    SDL_GetMouseState(&nowX, &nowY);
    const auto within = [this](int now) { return now >= 0 ? now % scale_ : scale_ / 2; };
    SDL_WarpMouseInWindow(window_, x * scale_ + within(nowX), y * scale_ + within(nowY));
    pumpEvents();
}

bool SdlPlatform::keyHeld(int scanCode) {
    service(true);
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    for (SDL_Scancode key : sdl::sdlScancodesFor(scanCode))
        if (key != SDL_SCANCODE_UNKNOWN && key < count && state[key]) return true;
    return false;
}

std::string SdlPlatform::readKey() {
    service(true);
    return keys_.pop();
}

bool SdlPlatform::keyAvailable() {
    service(true);
    return !keys_.empty();
}

}  // namespace melo
