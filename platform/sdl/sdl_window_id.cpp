// The native window id, kept apart because SDL's window-manager header brings in Xlib and its
// macros.
#include <SDL_syswm.h>

#include "platform/sdl/sdl_platform.h"

namespace melo {

unsigned long SdlPlatform::nativeWindowId() const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info)) return 0;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) return static_cast<unsigned long>(info.info.x11.window);
#endif
    return 0;
}

}  // namespace melo
