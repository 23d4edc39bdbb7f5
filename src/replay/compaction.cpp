// Compacting a recording: its controls decoded and encoded again in blocks of an hour.
#include "replay/compaction.h"

#include "base/check.h"
#include "replay/cursor.h"
#include "replay/encode.h"

std::vector<std::uint8_t> compact_recording(const Recording& recording)
{
    CHECK(recording.complete);
    std::vector<std::uint8_t> out;
    // Room enough for what the game writes: the same ticks never take more
    // bytes in blocks of an hour than in blocks of a second.
    out.reserve(recording.bytes.size());
    // The same header, whichever game wrote it.
    out.assign(recording.bytes.begin(), recording.bytes.begin() + static_cast<std::ptrdiff_t>(recording.blocks_begin));
    std::uint32_t crc = crc_update(0, out.data(), out.size());
    ReplayCursor cursor(recording);
    for (std::uint64_t left = recording.ticks; left > 0;) {
        std::uint32_t ticks = left < max_block_ticks ? static_cast<std::uint32_t>(left) : max_block_ticks;
        put_block(out, ticks, [&] { return cursor.next(); }, crc);
        left -= ticks;
    }
    put_trailer(out, recording.ticks, recording.digest, crc);
    return out;
}
