// Encoding a recording's header and trailer, and the numbers and checks every part is made of.
#include "replay/encode.h"

#include <cstring>

#include "base/version.h"

// Turns controls into a recording's bytes: GameEncoder gathers ticks, passes each full block to
// put_block and finishes with the trailer. One crc runs through every part, so parts must be
// appended in file order. Each part is measured from the size out has on entry, which is why out
// may be emptied between calls.
void put_varint(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    while (v >= 0x80) {
        // 300 goes out as ac 02: its low seven bits, 2c, with the top bit set, then 2.
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

void put_fixed(std::vector<std::uint8_t>& out, std::uint64_t v, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint32_t put_check(std::vector<std::uint8_t>& out, std::size_t from, std::size_t size, std::uint32_t& crc)
{
    std::uint32_t check = crc_update(crc, out.data() + from, out.size() - from);
    std::size_t at = out.size();
    put_fixed(out, check, size);
    // The running CRC also covers the check bytes just written, while the returned value stops
    // before them.
    crc = crc_update(check, out.data() + at, out.size() - at);
    return check;
}

void put_header(std::vector<std::uint8_t>& out, std::uint32_t& crc)
{
    std::size_t version_size = std::strlen(game_version);
    CHECK(version_size >= 1 && version_size <= max_version_size);
    std::size_t from = out.size();
    out.insert(out.end(), replay_magic, replay_magic + sizeof replay_magic);
    out.push_back(replay_format_version);
    out.push_back(static_cast<std::uint8_t>(version_size));
    out.insert(out.end(), game_version, game_version + version_size);
    crc = crc_update(crc, out.data() + from, out.size() - from);
}

std::uint32_t put_trailer(std::vector<std::uint8_t>& out, std::uint64_t ticks, std::uint64_t digest,
                          std::uint32_t& crc)
{
    std::size_t from = out.size();
    out.push_back(trailer_marker);
    put_fixed(out, ticks, 8);
    put_fixed(out, digest, 8);
    return put_check(out, from, trailer_check_size, crc);
}

void GameEncoder::start()
{
    put_header(out, crc);
}

bool GameEncoder::add(InputBits input)
{
    CHECK((input & ~input_controls) == 0);
    block_inputs[block_ticks++] = input;
    ++ticks;
    if (block_ticks < ticks_per_block) return false;
    close_block();
    return true;
}

void GameEncoder::close_block()
{
    const InputBits* next = block_inputs;
    // The pointer is captured by reference, so each call moves on one tick.
    put_block(out, block_ticks, [&] { return *next++; }, crc);
    block_ticks = 0;
}

std::uint32_t GameEncoder::end(std::uint64_t world_digest)
{
    // A game of exactly 120 ticks has none left here, and put_block does not accept zero.
    if (block_ticks > 0) close_block();
    return put_trailer(out, ticks, world_digest, crc);
}
