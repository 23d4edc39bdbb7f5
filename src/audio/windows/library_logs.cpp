// Quiet sound libraries on Windows: OpenAL Soft's log level from the environment.
#include <stdlib.h>

#include "audio/audio_device.h"

void quiet_sound_libraries()
{
    if (getenv("ALSOFT_LOGLEVEL") == nullptr) _putenv_s("ALSOFT_LOGLEVEL", "0");
}
