// Recording as the game goes: FILE.partial a second at a time, then FILE in its compact form.
#pragma once

#include <cstdint>
#include <string>

#include "base/file_write.h"
#include "replay/encode.h"

// Writes a recording as the game goes, into files that did not exist
// before: open() creates FILE.partial with the header, every block is
// written to it as it fills (a second of play), and finish() adds the last
// block and the trailer, then makes FILE, the same recording in its
// compact form, and removes FILE.partial. No file, link, FIFO or device
// that is there already is ever opened, followed or replaced. A game that
// does not end normally leaves FILE.partial, readable up to its last
// complete block, and so does any failure of finish(). Nothing is
// allocated per tick, only by open(), a failure and finish(). Paths are
// UTF-8; the messages name them printably (base/printable.h).
struct ReplayWriter {
    GameEncoder encoder;
    OwnedFile file;
    std::string path;
    std::string partial_path;
    std::string compacting_path;
    std::uint64_t written_ticks = 0;  // in the blocks in FILE.partial
    std::string failure;              // once a write has failed: why, and FILE.partial is written no further

    // Before the game: refuses a FILE, FILE.partial or FILE.compacting
    // that exists in any form, and on Windows a device's name; creates
    // FILE.partial and writes the header to it. False with error set, one
    // line naming the file, when it cannot; nothing is left behind then.
    bool open(const std::string& file_path, std::string& error);
    // Records one tick's controls. False on the tick whose block could not
    // be written: `failure` then says why and how much the file holds; the
    // ticks after it are not recorded.
    bool add(InputBits input);
    // The last block and the trailer with the tick count and the world's
    // digest; then FILE.partial, read back and checked, is written again
    // compact as FILE.compacting, which is renamed to FILE, and FILE.partial
    // is removed. False with error set, one line naming the file at fault,
    // when any step fails, and FILE.partial is left as it is; false with
    // error empty when a write had failed before (add() said so).
    bool finish(std::uint64_t world_digest, std::string& error);
    // Instead of finish(), when the game never started: FILE.partial,
    // which holds the header alone, is removed. Nothing after finish().
    void abandon();

private:
    bool write_encoded();
    bool replace_with_compact(std::uint32_t file_check, std::string& error);
};
