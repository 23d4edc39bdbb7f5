// XXH64 compiled from libxxhash-dev's header, here once, the same code on every platform.
#define XXH_STATIC_LINKING_ONLY
#define XXH_IMPLEMENTATION
#include <xxhash.h>
