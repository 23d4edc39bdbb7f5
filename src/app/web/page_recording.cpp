// The game so far as a finished recording: the blocks written, the block in progress, the digest.
#include "app/web/page_recording.h"

#include "base/check.h"
#include "replay/cursor.h"
#include "replay/recording.h"
#include "sim/digest.h"

// The live recording's partial file holds every whole second, read back
// through its open file; the ticks of the second in progress are still in
// its block. A writer of its own writes them all again, through the same
// partial file, read-back check and compaction as the game's end. A
// partial file that a write failed to reach holds too few ticks to start
// from.
bool save_game_so_far(const ReplayWriter& live, const GameState& world, const std::string& path,
                      std::string& error)
{
    if (!live.failure.empty()) {
        error = live.failure;
        return false;
    }
    Recording written;
    if (!live.read_written(written, error)) return false;
    ReplayWriter copy;
    if (!copy.open(path, error)) return false;
    for (ReplayCursor cursor(written); !cursor.done();) copy.add(cursor.next());
    const GameEncoder& encoder = live.encoder;
    for (std::uint32_t tick = 0; tick < encoder.block_ticks; ++tick) copy.add(encoder.block_inputs[tick]);
    CHECK(copy.encoder.ticks == encoder.ticks);
    if (copy.finish(world_digest(world), error)) return true;
    if (error.empty()) error = copy.failure;
    return false;
}
