// The stb_image decoder compiled from its header, built into the game on every platform.
// (stb is header-only upstream; the fuzzers want the decoder instrumented like the rest.)
#pragma GCC diagnostic push
// Third-party code: these are the warnings it raises under stricter sets
// (-Wconversion and the like), kept out of -Werror builds.
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#pragma GCC diagnostic ignored "-Wcast-qual"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wuseless-cast"  // GCC's alone
#endif
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop
