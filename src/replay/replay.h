// Recordings of the controls of every tick: the file format's writer, its checked reader and the playback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "sim/input.h"

// The format is described in docs/replay-format.md.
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

// A recording file read whole and checked from end to end. Nothing is
// allocated but the file's bytes, whatever its contents claim.
struct Recording {
    std::vector<std::uint8_t> bytes;
    std::size_t blocks_begin = 0;  // offset of the first block
    std::uint64_t ticks = 0;       // in the blocks read
    std::uint64_t blocks = 0;
    bool complete = false;         // ended by its trailer, which holds the digest
    std::uint64_t digest = 0;      // the world's after the last tick, when complete
    std::size_t version_begin = 0; // the game's version text, in bytes
    std::size_t version_size = 0;

    std::string_view game_version() const
    {
        return {reinterpret_cast<const char*>(bytes.data()) + version_begin, version_size};
    }
};

// Reads and checks the recording at path. A FILE.partial may end anywhere
// after its header: it is read up to its last complete block (or whole, if
// its trailer made it). Any other file must be complete. On failure, error
// says what is wrong with the file, in a few words without its name.
bool load_recording(const std::string& path, Recording& recording, std::string& error);
// The same checks of bytes already in recording.bytes.
bool check_recording(Recording& recording, bool may_end_early, std::string& error);

// The recorded controls, one tick at a time, decoded from the checked bytes.
struct ReplayCursor {
    const Recording* recording = nullptr;
    std::size_t pos = 0;             // next byte to decode
    std::uint32_t block_left = 0;    // ticks left in the current block
    std::uint32_t run_left = 0;      // ticks left in the current run
    InputBits run_keys = 0;
    std::uint64_t played = 0;

    explicit ReplayCursor(const Recording& r) : recording(&r), pos(r.blocks_begin) {}
    bool done() const { return played == recording->ticks; }
    // The next tick's controls; only while !done().
    InputBits next();
};

// The bytes of a complete, checked recording re-encoded in as few blocks as
// the format allows (an hour each, the last one shorter): the same header,
// the same controls tick for tick, the same tick count and digest.
std::vector<std::uint8_t> compact_recording(const Recording& recording);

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
