// Playing a recording back: the recorded controls, one tick at a time, from its checked bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "replay/recording.h"
#include "sim/input.h"

// The recorded controls, one tick at a time, decoded from the checked bytes.
struct ReplayCursor {
    const Recording* recording = nullptr;
    std::size_t pos = 0;             // next byte to decode
    std::uint32_t block_left = 0;    // ticks left in the current block
    std::uint32_t run_left = 0;      // ticks left in the current run
    InputBits run_keys = 0;
    std::uint64_t played = 0;

    explicit ReplayCursor(const Recording& r) : recording(&r), pos(r.blocks_begin) {}
    bool done() const { return played == recording->ticks; }
    // The next tick's controls; only while !done().
    InputBits next();
};
