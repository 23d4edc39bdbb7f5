// A recording's compact form: the same controls and digest in as few blocks as the format allows.
#pragma once

#include <cstdint>
#include <vector>

#include "replay/recording.h"

// The bytes of a complete, checked recording re-encoded in as few blocks as
// the format allows (an hour each, the last one shorter): the same header,
// the same controls tick for tick, the same tick count and digest.
std::vector<std::uint8_t> compact_recording(const Recording& recording);
