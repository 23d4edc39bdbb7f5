// The game in a page recorded as it goes: its recording whole at any tick, for the page to save.
#pragma once

#include <string>

#include "replay/writer.h"
#include "sim/world.h"

// Writes the game that `live` has recorded so far, up to the tick just run,
// as a finished recording at `path` (UTF-8): the same ticks, the digest of
// `world` as it is now, in the compact form a game's normal end writes.
// `live` goes on recording. Like any recording it replaces nothing: `path`
// and its .partial and .compacting names must be free. False, with error set as the writer sets it,
// when a file cannot be read or written.
bool save_game_so_far(const ReplayWriter& live, const GameState& world, const std::string& path,
                      std::string& error);
