#include "sound/audio_quiet.h"

#include <dlfcn.h>

namespace {

// The library's error callback: source file, line, function, error number,
// then a printf format and its arguments.
using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using SetErrorHandler = int (*)(ErrorHandler);

void drop_message(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

void audio_backend_messages_off() {
    static bool done = false;
    if (done) return;
    done = true;
    // The same shared object SDL loads for its audio, so the handler applies
    // to SDL's calls too. It stays loaded for the life of the process.
    void* library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    auto set_handler = reinterpret_cast<SetErrorHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set_handler != nullptr) set_handler(drop_message);
}
