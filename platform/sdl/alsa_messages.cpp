#include "platform/sdl/alsa_messages.h"

#include <dlfcn.h>

namespace melo::sdl {
namespace {

void silentAlsaError(const char*, int, const char*, int, const char*, ...) {}

using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);

}  // namespace

bool silenceAlsaMessages() {
    // Only the copy SDL opened: the program never loads the library itself.
    void* library = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return false;
    const auto set = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    const bool done = set && set(&silentAlsaError) == 0;
    dlclose(library);  // SDL keeps its own reference
    return done;
}

}  // namespace melo::sdl
