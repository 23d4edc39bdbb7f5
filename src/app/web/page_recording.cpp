// The game so far as a finished recording: the blocks written, the block in progress, the digest.
#include "app/web/page_recording.h"

#include "base/check.h"
#include "replay/cursor.h"
#include "replay/recording.h"
#include "sim/digest.h"

// The live recording's partial file holds every whole second; the ticks of
// the second in progress are still in its block. A writer of its own writes
// them all again, through the same partial file, read-back check and
// compaction as the game's end.
bool save_game_so_far(const ReplayWriter& live, const GameState& world, const std::string& path,
                      std::string& error)
{
    Recording written;
    if (!load_recording(live.partial_path, written, error)) {
        error = live.partial_path + ": " + error;
        return false;
    }
    ReplayWriter copy;
    if (!copy.open(path, error)) return false;
    for (ReplayCursor cursor(written); !cursor.done();) copy.add(cursor.next());
    for (std::uint32_t tick = 0; tick < live.block_ticks; ++tick) copy.add(live.block_inputs[tick]);
    CHECK(copy.ticks == live.ticks);
    return copy.finish(world_digest(world), error);
}
