// The recording format's numbers: its magic, version, blocks, runs, checks and limits.
#pragma once

// Recordings (docs/replay-format.md): the controls of every tick, in blocks
// with checks, and the world's digest after the last tick.
//
// Errors: a call of this layer that can fail returns false and leaves in its
// `error` the one line that says why, without a newline: the reader says what
// is wrong with the bytes, the writer which of its files failed and how. The
// checker's steps are one outcome each (an enum class), and nothing here
// prints.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/input.h"

constexpr std::uint8_t replay_format_version = 1;
// The writer closes a block of FILE.partial every second of play.
constexpr std::uint32_t ticks_per_block = 60;
// The most a block may claim: the ticks of an hour. A finished recording
// has blocks of this size, the last one shorter.
constexpr std::uint32_t max_block_ticks = 60 * 60 * 60;
// The most a recording may hold.
constexpr std::uint64_t max_recording_ticks = std::uint64_t{1} << 32;
// A recording being written is FILE.partial until the game ends normally.
constexpr std::string_view partial_suffix = ".partial";
// Its compact form is written as FILE.compacting, then renamed to FILE.
constexpr std::string_view compacting_suffix = ".compacting";

constexpr std::uint8_t replay_magic[8] = {0x89, 'S', 'F', 'R', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t max_version_size = 32;
// Where a block's tick count would stand, 0 starts the trailer.
constexpr std::uint8_t trailer_marker = 0;
// A run is the number (length code << 6) | keys; bit 5 of the keys would be
// a sixth control, which no version has.
constexpr int run_length_shift = 6;
constexpr std::uint32_t run_keys_mask = 0x3f;
// A block ends in the low two bytes of the CRC-32 of the file up to it; the
// trailer (marker, tick count, digest) in all four.
constexpr std::size_t block_check_size = 2;
constexpr std::size_t trailer_check_size = 4;
constexpr std::size_t trailer_size = 1 + 8 + 8 + trailer_check_size;
// Over 18,000 hours of held keys: anything larger is refused unread.
constexpr std::size_t max_recording_bytes = std::size_t{256} << 20;

// CRC-32 of IEEE 802.3 (zlib's crc32()), continued from the CRC of the bytes
// before.
std::uint32_t crc_update(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

// One run of a block: the controls held and for how many ticks.
struct Run {
    std::uint32_t keys;
    std::uint32_t length;
};

// A length code of 0 fills the rest of the block.
constexpr Run decode_run(std::uint32_t v, std::uint32_t block_left)
{
    std::uint32_t code = v >> run_length_shift;
    return {v & run_keys_mask, code == 0 ? block_left : code};
}
