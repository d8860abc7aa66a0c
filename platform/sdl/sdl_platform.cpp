#include "platform/sdl/sdl_platform.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>

#include "platform/sdl/drawn_file_dialog.h"
#include "platform/sdl/file_dialogs.h"
#include "platform/sdl/system_info.h"
#include "platform/window_scale.h"

namespace melo {
namespace {

constexpr auto kQueryFrameInterval = std::chrono::milliseconds(8);
constexpr auto kQueryPumpInterval = std::chrono::milliseconds(2);
constexpr int kPumpStepMs = 10;

}  // namespace

SdlPlatform::SdlPlatform(int scale, int savedScale)
    : audio_([this] { return clock(); }) {
    // A desktop editor: leave the screensaver and the compositor alone, let a click on the
    // unfocused window count, and let Ctrl+C in the terminal end the program as usual.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The close button arrives as a window event; no second one as SDL_QUIT.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // One paletted picture needs no GPU: the window surface goes straight to the X server
    // (shared memory) instead of through an OpenGL texture, which in software rendering
    // costs a thread per core and tens of megabytes.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) throw SdlStartError(SDL_GetError());
    // Without a display SDL quietly falls back to drawing off screen; that is only wanted when
    // asked for by name (SDL_VIDEODRIVER=dummy or offscreen, as tests do).
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(requested && driver == requested)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw SdlStartError("keine grafische Anzeige gefunden");
    }
    const SDL_Rect area = usableArea();
    scale_ = startWindowScale(scale, savedScale, area.w, area.h);
    window_ = SDL_CreateWindow("MELODRAXIUM", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               Canvas::kWidth * scale_, Canvas::kHeight * scale_, SDL_WINDOW_SHOWN);
    if (!window_) {
        const std::string error = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw SdlStartError(error);
    }
    frameBuffer_.assign(static_cast<std::size_t>(Canvas::kWidth) * Canvas::kHeight, 0);
    frame_ = SDL_CreateRGBSurfaceWithFormatFrom(frameBuffer_.data(), Canvas::kWidth, Canvas::kHeight,
                                                32, Canvas::kWidth * 4, SDL_PIXELFORMAT_RGB888);
    if (!frame_) {
        const std::string error = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw SdlStartError(error);
    }
    SDL_StartTextInput();
    SDL_SetWindowInputFocus(window_);
    seedRandom(0.0);
    canvas_.setPresentHook([this] { showCanvas(); });
    showCanvas();
    pumpEvents();
}

SdlPlatform::~SdlPlatform() {
    audio_.close();
    canvas_.setPresentHook(nullptr);
    for (SDL_Cursor* cursor : cursors_)
        if (cursor) SDL_FreeCursor(cursor);
    SDL_FreeSurface(frame_);
    SDL_DestroyWindow(window_);
    // SDL itself stays initialised until the process ends. Shutting it down would unload the
    // X11 libraries it opened, which gains nothing at exit and leaves their bookkeeping looking
    // like leaks to the leak checker.
}

// --- Time and random numbers --------------------------------------------------------------------

double SdlPlatform::clock() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void SdlPlatform::sleepMs(int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(ms, 0));
    buttonLatch_.sleeping();
    while (true) {
        service(false);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        SDL_Delay(static_cast<Uint32>(std::min<long long>(left.count(), kPumpStepMs)));
    }
}

std::int64_t SdlPlatform::wallClockSeconds() { return static_cast<std::int64_t>(std::time(nullptr)); }

double SdlPlatform::random() {
    // 53 random bits: every double in [0, 1) on the 2^-53 grid, equally likely.
    return static_cast<double>(random_() >> 11) * 0x1.0p-53;
}

void SdlPlatform::seedRandom(double seed) {
    std::uint64_t bits;
    std::memcpy(&bits, &seed, sizeof bits);
    random_.seed(bits);
}

// --- Window -------------------------------------------------------------------------------------

void SdlPlatform::setCursor(SystemCursor cursor) {
    static constexpr SDL_SystemCursor kSdl[] = {SDL_SYSTEM_CURSOR_ARROW, SDL_SYSTEM_CURSOR_CROSSHAIR,
                                                SDL_SYSTEM_CURSOR_HAND, SDL_SYSTEM_CURSOR_WAIT,
                                                SDL_SYSTEM_CURSOR_NO};
    const auto index = static_cast<std::size_t>(cursor);
    if (index >= cursors_.size()) return;
    cursor_ = cursor;
    // Without a display (the dummy video driver) there are no cursors: nothing to show then.
    if (!cursors_[index]) cursors_[index] = SDL_CreateSystemCursor(kSdl[index]);
    if (cursors_[index]) SDL_SetCursor(cursors_[index]);
}

void SdlPlatform::setWindowTitle(const std::string& utf8Title) {
    SDL_SetWindowTitle(window_, utf8Title.c_str());
}

void SdlPlatform::present() {
    if (!canvas_.locked()) showCanvas();
}

int SdlPlatform::stepWindowScale() {
    const SDL_Rect area = usableArea();
    const int next = nextWindowScale(scale_, area.w, area.h);
    if (next == scale_) return 0;
    scale_ = next;
    const int display = std::max(SDL_GetWindowDisplayIndex(window_), 0);
    SDL_SetWindowSize(window_, Canvas::kWidth * scale_, Canvas::kHeight * scale_);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                          SDL_WINDOWPOS_CENTERED_DISPLAY(display));
    pumpEvents();
    shownPixels_.clear();  // the whole frame again, at the new size
    showCanvas();
    return scale_;
}

SDL_Rect SdlPlatform::usableArea() const {
    const int display = window_ ? std::max(SDL_GetWindowDisplayIndex(window_), 0) : 0;
    SDL_Rect area{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(display, &area) != 0 && SDL_GetDisplayBounds(display, &area) != 0)
        area = {0, 0, Canvas::kWidth, Canvas::kHeight};  // unknown: the window as it always was
    return area;
}

void SdlPlatform::service(bool query) {
    // The program asks for input many times in a row (pointer, buttons, keys, held keys):
    // asking the X server each time costs more than all the drawing of an idle screen, so
    // queries close together share one look.
    const auto now = std::chrono::steady_clock::now();
    if (!query || now - lastPump_ >= kQueryPumpInterval) {
        lastPump_ = now;
        pumpEvents();
    }
    if (canvas_.locked() || canvas_.version() == shownVersion_) return;
    if (query) {
        // Only frames shown by queries themselves are spaced out, so whatever was drawn after an
        // unlock or a sleep is shown by the very next query.
        if (now - lastQueryShown_ < kQueryFrameInterval) return;
        lastQueryShown_ = now;
    }
    showCanvas();
}

void SdlPlatform::showCanvas() {
    shownVersion_ = canvas_.version();
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    // A window of the canvas at its scale takes the changed rectangle enlarged; a window of
    // any other size (resized by a window manager, a high-density display) the whole frame
    // stretched.
    const bool exact = surface->w == Canvas::kWidth * scale_ && surface->h == Canvas::kHeight * scale_;
    const bool whole = !exact || surface != shownSurface_ || shownPixels_.empty() ||
                       shownPalette_ != canvas_.palette();
    std::optional<PixelRect> changed = PixelRect{0, 0, Canvas::kWidth - 1, Canvas::kHeight - 1};
    if (!whole) changed = changedRect(shownPixels_.data(), canvas_.pixels(), Canvas::kWidth, Canvas::kHeight);
    if (!changed) return;

    canvas_.toXrgb(frameBuffer_.data(), *changed);
    shownPixels_.assign(canvas_.pixels(), canvas_.pixels() + frameBuffer_.size());
    shownPalette_ = canvas_.palette();
    shownSurface_ = surface;
    if (!exact) {
        SDL_BlitScaled(frame_, nullptr, surface, nullptr);
        SDL_UpdateWindowSurface(window_);
        return;
    }
    SDL_Rect rect{changed->x0, changed->y0, changed->width(), changed->height()};
    SDL_Rect target{rect.x * scale_, rect.y * scale_, rect.w * scale_, rect.h * scale_};
    const SDL_PixelFormat* format = surface->format;
    const bool xrgb = format->BytesPerPixel == 4 && format->Rmask == 0xFF0000 && format->Gmask == 0xFF00 &&
                      format->Bmask == 0xFF;
    if (scale_ == 1) {
        SDL_BlitSurface(frame_, &rect, surface, &target);
    } else if (xrgb && SDL_LockSurface(surface) == 0) {
        // Whole squares of each pixel, written straight into the window's pixels.
        scaleRect(frameBuffer_.data(), Canvas::kWidth, *changed, scale_, static_cast<std::uint8_t*>(surface->pixels),
                  surface->pitch);
        SDL_UnlockSurface(surface);
    } else {
        SDL_BlitScaled(frame_, &rect, surface, &target);
    }
    SDL_UpdateWindowSurfaceRects(window_, &target, 1);
}

void SdlPlatform::reshowWindow() {
    if (SDL_GetWindowSurface(window_)) SDL_UpdateWindowSurface(window_);
}

// --- Audio --------------------------------------------------------------------------------------

int SdlPlatform::audioOpen(const std::string& path, LinkPolicy links) { return audio_.open(path, links); }
double SdlPlatform::audioLengthMs() { return audio_.lengthMs(); }
void SdlPlatform::audioPlay() { audio_.play(); }
double SdlPlatform::audioPositionMs() { return audio_.positionMs(); }
void SdlPlatform::audioStop() { audio_.stop(); }
void SdlPlatform::audioClose() { audio_.close(); }

// --- Dialogs ------------------------------------------------------------------------------------

std::string SdlPlatform::fileDialog(const FileDialogRequest& request) {
    const sdl::DialogCommand command = sdl::chooseDialogCommand(
        [](const char* name) { return std::getenv(name); }, sdl::findOnPath);
    if (command.kind != sdl::DialogKind::Drawn) {
        const auto argv = command.kind == sdl::DialogKind::Zenity
                              ? sdl::zenityArguments(command.program, request)
                              : sdl::kdialogArguments(command.program, request);
        // Keys typed and clicks made meanwhile belong to the dialog; the window is kept alive
        // and shown.
        discardTyped_ = true;
        const sdl::DialogProcessResult result =
            sdl::runDialogProcess(argv, [this] { service(false); });
        discardTyped_ = false;
        // Without a window manager the window does not get the keyboard back by itself, and
        // keys held when the dialog opened were released elsewhere.
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
        SDL_ResetKeyboard();
        pumpEvents();
        // Clicks on this window while the dialog was open belonged to the dialog as well.
        buttonLatch_.forget();
        if (result.started) return result.exitCode == 0 ? sdl::trimDialogOutput(result.output) : "";
    }
    const SystemCursor cursor = cursor_;
    const sdl::DrawnDialogResult result = sdl::runDrawnFileDialog(*this, request);
    setCursor(cursor);
    if (result.closeRequested) keys_.push(kCloseKey);
    return result.path;
}

// --- System -------------------------------------------------------------------------------------

std::uint32_t SdlPlatform::availableMemoryBytes() { return sdl::availableMemoryBytes(); }

std::optional<std::string> SdlPlatform::environment(const std::string& name) {
    if (const char* value = std::getenv(name.c_str())) return std::string(value);
    return std::nullopt;
}

std::string SdlPlatform::programFolder() { return sdl::programFolder(); }

std::string SdlPlatform::configFolder() {
    return sdl::configFolderFor(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
}

}  // namespace melo
