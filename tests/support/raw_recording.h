// Recordings built byte by byte from docs/replay-format.md, with a CRC-32 of their own.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "base/version.h"

namespace raw {

using Bytes = std::string;

// CRC-32 of IEEE 802.3 bit by bit, continued from the CRC of the bytes before.
inline std::uint32_t reference_crc(std::uint32_t crc, const Bytes& bytes)
{
    crc = ~crc;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

inline Bytes varint(std::uint64_t v)
{
    Bytes out;
    do {
        out += static_cast<char>((v & 0x7f) | (v >= 0x80 ? 0x80 : 0));
        v >>= 7;
    } while (v != 0);
    return out;
}

inline Bytes fixed(std::uint64_t v, int size)
{
    Bytes out;
    for (int i = 0; i < size; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
}

// A run as the format codes it: (length << 6) | keys, length 0 filling the
// rest of its block.
inline std::uint64_t run(std::uint64_t length, std::uint32_t keys)
{
    return length << 6 | keys;
}

// A recording of any parts, including those the game never writes.
struct Recording {
    Bytes bytes;
    std::uint32_t crc = 0;
    std::size_t crc_end = 0;

    // The CRC-32 of all the bytes so far.
    std::uint32_t crc_so_far()
    {
        crc = reference_crc(crc, bytes.substr(crc_end));
        crc_end = bytes.size();
        return crc;
    }

    Recording& header(int version = 1, const Bytes& game = game_version)
    {
        *this = {};
        bytes = Bytes("\x89SFR\r\n\x1a\n", 8);
        bytes += static_cast<char>(version);
        bytes += static_cast<char>(game.size());
        bytes += game;
        return *this;
    }
    Recording& block(std::uint64_t ticks, const std::vector<std::uint64_t>& runs)
    {
        bytes += varint(ticks);
        for (std::uint64_t r : runs) bytes += varint(r);
        bytes += fixed(crc_so_far() & 0xffff, 2);
        return *this;
    }
    Recording& trailer(std::uint64_t ticks, std::uint64_t digest)
    {
        bytes += '\0';
        bytes += fixed(ticks, 8) + fixed(digest, 8);
        bytes += fixed(crc_so_far(), 4);
        return *this;
    }
};

// The longest recording there may be, 2^32 ticks with the same controls
// held throughout, in blocks of an hour and without its trailer, as a
// FILE.partial cut short holds it: 119 kB that take hours to play.
inline Bytes longest_recording(std::uint32_t keys)
{
    constexpr std::uint64_t hour = 216000;
    Recording raw;
    raw.header();
    for (std::uint64_t left = std::uint64_t{1} << 32; left > 0; left -= std::min(left, hour))
        raw.block(std::min(left, hour), {run(0, keys)});
    return raw.bytes;
}

} // namespace raw
