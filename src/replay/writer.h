// Recording as the game goes: FILE.partial a second at a time, then FILE in its compact form.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "replay/format.h"

// Writes a recording as the game goes: FILE.partial is created with the
// header, every block is written and flushed as it fills (a second of
// play), and finish() adds the last block and the trailer, then replaces
// FILE.partial by FILE, the same recording in its compact form. A game
// that does not end normally leaves FILE.partial, readable up to its last
// complete block (the stream closes it unrenamed), and so does any failure
// of finish(). Nothing is allocated per tick, only by open() and finish().
// Paths are UTF-8.
struct ReplayWriter {
    std::ofstream file;
    std::string path;
    std::string partial_path;
    std::uint32_t crc = 0;               // running CRC-32 of everything written
    std::vector<std::uint8_t> pending;   // encoded, not yet written; room made by open()
    InputBits block_inputs[ticks_per_block] = {};
    std::uint32_t block_ticks = 0;       // in block_inputs
    std::uint64_t ticks = 0;

    // Creates FILE.partial and writes the header; false with error set when
    // it cannot (error then names the file).
    bool open(const std::string& file_path, std::string& error);
    // Records one tick's controls.
    void add(InputBits input);
    // The last block and the trailer with the tick count and the world's
    // digest; then FILE.partial, read back and checked, is written again
    // compact as FILE.compacting, which is renamed to FILE, and FILE.partial
    // is removed. False with error set, one line naming the file at fault,
    // when any step fails: FILE.partial is then left as it is.
    bool finish(std::uint64_t world_digest, std::string& error);

private:
    void write_block();
    void write_pending();
    bool replace_with_compact(std::uint32_t file_check, std::string& error);
};
