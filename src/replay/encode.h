// Encoding a recording in memory: the header, blocks of runs, the trailer, a game as it goes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/check.h"
#include "replay/format.h"

// Each part is appended to out; crc, the CRC-32 of everything before it, is
// carried on over what was appended.

// Unsigned LEB128: seven bits a byte, least significant first.
void put_varint(std::vector<std::uint8_t>& out, std::uint32_t v);
// The low `size` bytes of v, least significant first.
void put_fixed(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t size);

// The check that closes a block or the trailer: the low `size` bytes of the
// CRC-32 of the file so far, which is returned. crc, that of the bytes
// before out[from], is continued over the part and then over the check.
std::uint32_t put_check(std::vector<std::uint8_t>& out, std::size_t from, std::size_t size, std::uint32_t& crc);

// This game's header: the magic, the format version and the game's version.
void put_header(std::vector<std::uint8_t>& out, std::uint32_t& crc);

// A block of `ticks` ticks whose controls next_keys() gives in order: its
// tick count, a run for each change of the controls, the last run filling
// the rest of the block, and its check. The runs take at most a byte a tick
// (a run of n ticks at most n bytes, the last one byte).
template <typename NextKeys>
void put_block(std::vector<std::uint8_t>& out, std::uint32_t ticks, NextKeys next_keys, std::uint32_t& crc)
{
    CHECK(ticks > 0);
    std::size_t from = out.size();
    put_varint(out, ticks);
    InputBits keys = next_keys();
    std::uint32_t length = 1;
    for (std::uint32_t tick = 1; tick < ticks; ++tick) {
        InputBits next = next_keys();
        if (next != keys) {
            put_varint(out, length << run_length_shift | keys);
            keys = next;
            length = 0;
        }
        ++length;
    }
    put_varint(out, keys);  // length code 0
    put_check(out, from, block_check_size, crc);
}

// The trailer: the tick count and the world's digest. Returns its check, the
// CRC-32 of the whole file before it.
std::uint32_t put_trailer(std::vector<std::uint8_t>& out, std::uint64_t ticks, std::uint64_t digest,
                          std::uint32_t& crc);

// A game's recording encoded in memory as it is played: start() puts the
// header in `out`, add() takes a tick and closes a block into `out` after
// every second of play, end() puts the last block and the trailer. Whoever
// takes the bytes (the writer, a block at a time into FILE.partial; a page
// that keeps the whole recording) may clear `out` in between. Once `out`
// has room for most_encoded_at_once bytes, nothing is allocated.
struct GameEncoder {
    std::vector<std::uint8_t> out;
    std::uint32_t crc = 0;  // of everything encoded
    InputBits block_inputs[ticks_per_block] = {};
    std::uint32_t block_ticks = 0;  // in block_inputs
    std::uint64_t ticks = 0;        // added

    void start();
    // Records one tick's controls; true when that closed a block into `out`.
    bool add(InputBits input);
    // The last block, if any ticks are left, and the trailer with the tick
    // count and the world's digest. Returns the trailer's check, the CRC-32
    // of everything before it.
    std::uint32_t end(std::uint64_t world_digest);
    // The ticks in the blocks closed into `out`.
    std::uint64_t encoded_ticks() const { return ticks - block_ticks; }

private:
    void close_block();
};

// The most `out` gains between two clearings: the header, a block of a
// second (its tick count, a byte a tick, its check), or the last block and
// the trailer.
constexpr std::size_t most_encoded_at_once =
    std::max(sizeof replay_magic + 2 + max_version_size, 1 + ticks_per_block + block_check_size + trailer_size);
