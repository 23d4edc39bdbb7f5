// A recording read whole and checked from end to end before a tick of it is played.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "replay/format.h"

// A recording file read whole and checked from end to end. Nothing is
// allocated but the file's bytes, whatever its contents claim.
struct Recording {
    std::vector<std::uint8_t> bytes;
    std::size_t blocks_begin = 0;  // offset of the first block
    std::uint64_t ticks = 0;       // in the blocks read
    std::uint64_t blocks = 0;
    bool complete = false;         // ended by its trailer, which holds the digest
    std::uint64_t digest = 0;      // the world's after the last tick, when complete
    std::size_t version_begin = 0; // the game's version text, in bytes
    std::size_t version_size = 0;

    std::string_view game_version() const
    {
        return {reinterpret_cast<const char*>(bytes.data()) + version_begin, version_size};
    }
};

// Reads and checks the recording at path (UTF-8). A FILE.partial may end
// anywhere after its header: it is read up to its last complete block (or
// whole, if its trailer made it). Any other file must be complete. On
// failure, error says what is wrong with the file, in a few words without
// its name.
bool load_recording(const std::string& path, Recording& recording, std::string& error);
// The same checks of bytes already in recording.bytes.
bool check_recording(Recording& recording, bool may_end_early, std::string& error);

// Why a file of `size` bytes is refused unread, in a few words: larger
// than any recording. Empty when its size is no reason.
std::string refused_size(std::uintmax_t size);

// The trailer's CRC-32 of the whole file before it, in a complete recording.
std::uint32_t stored_file_check(const Recording& recording);
