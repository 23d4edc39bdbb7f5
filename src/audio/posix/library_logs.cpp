// Quiet sound libraries on Linux: OpenAL Soft's log level from the environment, ALSA's error handler.
#include <dlfcn.h>
#include <stdlib.h>

#include "audio/audio_device.h"

namespace {

// ALSA's error handler type, as <alsa/asoundlib.h> declares it; the game
// does not link ALSA, which OpenAL Soft loads itself.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);

void say_nothing(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void quiet_sound_libraries()
{
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // Loaded for good: OpenAL Soft's own loading then finds it with the handler set.
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (alsa == nullptr) return;
    auto set_handler = reinterpret_cast<int (*)(AlsaErrorHandler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (set_handler != nullptr) set_handler(say_nothing);
}
