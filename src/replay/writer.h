// Recording as the game goes: FILE.partial a second at a time, held open to the end, then FILE in its compact form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/file_write.h"
#include "replay/encode.h"
#include "replay/recording.h"

// The points between the steps of a recording's start and end, where a
// test's hook may act: another game, another program's files, a kill.
enum class WriterStep {
    partial_made,     // FILE.partial made and its header on the disk, not yet under its name
    partial_complete, // the last block and the trailer written: FILE.partial is whole
    compact_written,  // the compact form written and on the disk, not yet under its name
    compact_named,    // the compact form under its name: FILE (or a free name beside it) is whole
    partial_checked,  // FILE.partial's name found to lead to the game's file, which it still does
    partial_removed,  // FILE.partial's name gone
};

// For tests alone: the game that players run leaves it empty.
struct WriterTestHooks {
    std::function<void(WriterStep)> at_step;
    // Files made under names of their own, as on a system or a file system
    // that cannot make them without a name.
    bool named_files_only = false;
};

// Writes a recording as the game goes, into files that did not exist
// before: open() makes FILE.partial with the header, every block is
// written to it as it fills (a second of play), and finish() adds the last
// block and the trailer, then makes FILE, the same recording in its
// compact form, and removes FILE.partial. FILE.partial stays open from its
// making to the end, and everything the end reads and names goes through
// the open files, whatever their names lead to meanwhile: no file, link,
// FIFO or device of anyone else's is ever opened, followed, replaced or
// removed (but in the window that remove_file_name, base/file_write.h,
// describes). A game that does not end normally leaves FILE.partial,
// readable up to its last complete block, and so does a failure of
// finish() before FILE is made. Nothing is allocated per tick, only by
// open(), a failure and finish(). Paths are UTF-8; the messages name them
// printably (base/printable.h).
struct ReplayWriter {
    GameEncoder encoder;
    NewFile partial;  // FILE.partial, open from open() to the end of finish()
    std::string path;
    std::string partial_path;
    std::string compacting_path;
    std::string placed;               // after finish(): where the complete recording is (FILE, FILE.1, ...), if anywhere
    std::uint64_t written_ticks = 0;  // in the blocks in FILE.partial
    std::string failure;              // once a write has failed: why, and FILE.partial is written no further
    WriterTestHooks test_hooks;

    // Before the game: refuses a FILE, FILE.partial or FILE.compacting that
    // exists in any form, a name too long for them, and on Windows a
    // device's name; makes FILE.partial and writes the header to it. False
    // with error set, one line naming the file, when it cannot; nothing is
    // left behind then.
    bool open(const std::string& file_path, std::string& error);
    // Records one tick's controls. False on the tick whose block could not
    // be written: `failure` then says why and how much the file holds; the
    // ticks after it are not recorded.
    bool add(InputBits input);
    // The last block and the trailer with the tick count and the world's
    // digest; then FILE.partial, read back through its open file and
    // checked, is written again compact to a new file, which takes the name
    // FILE (or, when another file has taken that meanwhile, the first free
    // one of FILE.1, FILE.2, ...), and FILE.partial's name is removed if it
    // still leads to the game's file. False with error set, one line naming
    // the file at fault, when a step fails (FILE.partial is then left as it
    // is) or when another file took a name meanwhile (the line says where
    // the recording is); false with error empty when a write had failed
    // before (add() said so). Everything is closed afterwards.
    bool finish(std::uint64_t world_digest, std::string& error);
    // Instead of finish(), when the game never started: FILE.partial,
    // which holds the header alone, is removed. Nothing after finish().
    void abandon();
    // Between open() and the end: finish() or abandon() is still to come.
    bool recording() const { return partial.file.is_open(); }
    // The recording so far, read back from the open FILE.partial and
    // checked: every block written. False with error set when it cannot be.
    bool read_written(Recording& written, std::string& error) const;

private:
    bool make_partial(bool unnamed, std::string& error);
    std::string partial_taken() const;
    bool write_encoded();
    bool end_partial(std::uint64_t world_digest, Recording& written, std::string& error);
    bool write_compact(const std::vector<std::uint8_t>& compact, std::string& error);
    std::string kept() const;
    void remove_partial(std::string& error);
    void reached(WriterStep step) const;
};
