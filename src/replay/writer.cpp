// Writing a recording: blocks appended as the game goes, the compact form at its end, all through the open files.
#include "replay/writer.h"

#include <cstdio>
#include <utility>

#include "base/printable.h"
#include "replay/compaction.h"

namespace {

// The names a finished recording may take: FILE, then FILE.1 to FILE.99
// when others have taken them meanwhile.
constexpr unsigned most_names = 100;

std::string seconds_of(std::uint64_t ticks)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ticks) / ticks_per_block);
    return text;
}

// FILE's name, or one of the free names beside it.
std::string name_suffix(unsigned candidate)
{
    std::string suffix;
    if (candidate > 0) suffix.append(".").append(std::to_string(candidate));
    return suffix;
}

// FILE is complete, and FILE.partial a whole recording of the same game:
// what a game ended between making FILE and removing FILE.partial leaves.
bool holds_the_same_recording(const std::string& file, const std::string& partial)
{
    Recording finished, kept;
    std::string why;
    return load_recording(file, finished, why) && finished.complete && load_recording(partial, kept, why) &&
           kept.complete && compact_recording(kept) == finished.bytes;
}

// A file of the game's that holds nothing to keep: its name goes, while it
// is the file's own, and the file is closed.
void discard(NewFile& file)
{
    std::error_code ignored;
    if (file.file.is_open()) remove_file_name(file, ignored);
    file = NewFile{};
}

} // namespace

bool ReplayWriter::open(const std::string& file_path, std::string& error)
{
    path = file_path;
    partial_path = file_path + std::string(partial_suffix);
    compacting_path = file_path + std::string(compacting_suffix);
    const std::string name = printable(path);
    if (name_opens_device(path)) {
        error = name + ": names a device on Windows, not a file";
        return false;
    }
    if (name_is_taken(path)) {
        error = name + ": exists already, and a recording replaces no file";
        if (name_is_taken(partial_path) && holds_the_same_recording(path, partial_path))
            error += "; it is complete, and " + printable(partial_path) + " holds the same recording and can be removed";
        return false;
    }
    if (name_is_taken(partial_path)) {
        error = partial_taken();
        return false;
    }
    if (name_is_taken(compacting_path)) {
        error = printable(compacting_path) + ": exists already; move it away to record " + name;
        return false;
    }
    // The end would need them: a name too long is refused now, before the game.
    for (const std::string& companion : {partial_path, compacting_path}) {
        if (std::error_code ec = name_fits(companion)) {
            error = printable(companion) + ": cannot be created: " + ec.message();
            return false;
        }
    }
    return make_partial(!test_hooks.named_files_only, error);
}

// The line for a FILE.partial that is there: a game's, or a leftover.
std::string ReplayWriter::partial_taken() const
{
    if (file_is_held(partial_path)) return printable(path) + " is being recorded by another game.";
    return printable(partial_path) +
           ": exists already (a recording left by a game that did not end? --replay and --verify take it as it "
           "is); move it away to record " + printable(path);
}

// FILE.partial, locked, with its header on the disk before it has its name:
// made without a name where the system can, else under its name.
bool ReplayWriter::make_partial(bool unnamed, std::string& error)
{
    const std::string partial_name = printable(partial_path);
    NewFile made;
    if (std::error_code ec = make_new_file(partial_path, made, unnamed)) {
        // Taken since the look in open().
        error = ec == std::errc::file_exists && file_is_held(partial_path)
                    ? partial_taken()
                    : partial_name + ": cannot be created: " + ec.message();
        return false;
    }
    partial = std::move(made);
    encoder = GameEncoder{};
    failure.clear();
    encoder.out.reserve(most_encoded_at_once);
    encoder.start();
    std::error_code ec;
    if (!write_encoded()) {
        error = failure;
    } else if ((ec = sync_file(partial.file))) {
        error = partial_name + ": cannot be written: " + ec.message();
    } else {
        reached(WriterStep::partial_made);
        ec = name_new_file(partial, partial_path);
        if (!ec) return true;
        // Where a file without a name cannot be linked (no /proc, no right
        // to link the descriptor), it is made again under its name.
        if (unnamed && ec == std::errc::no_such_file_or_directory) {
            abandon();
            return make_partial(false, error);
        }
        error = ec == std::errc::file_exists ? partial_taken() : partial_name + ": cannot be created: " + ec.message();
    }
    abandon();
    return false;
}

bool ReplayWriter::add(InputBits input)
{
    return !encoder.add(input) || !failure.empty() || write_encoded();
}

// What the encoder holds goes to the file at once, so that a game cut short
// keeps it. After a failure nothing more is written: the file keeps whole
// the blocks before, and a reader takes it up to them.
bool ReplayWriter::write_encoded()
{
    std::error_code ec = append_to_file(partial.file, encoder.out);
    encoder.out.clear();
    if (!ec) {
        written_ticks = encoder.encoded_ticks();
        return true;
    }
    failure = printable(partial_path) + ": cannot be written: " + ec.message();
    if (encoder.ticks > 0)
        failure += "; it keeps the game's first " + std::to_string(written_ticks) + " ticks (" +
                   seconds_of(written_ticks) + "), the rest is not recorded";
    return false;
}

bool ReplayWriter::read_written(Recording& written, std::string& error) const
{
    std::string why;
    if (std::error_code ec = read_back(partial.file, max_recording_bytes, written.bytes)) {
        why = ec.message();
    } else if (check_recording(written, true, why)) {
        return true;
    }
    error = printable(partial_path) + ": cannot be read back: " + why;
    return false;
}

// FILE.partial is read back through its open file and must be what was
// written, to its trailer's CRC-32 of the whole file. Its compact form is
// written in full to a new file before that takes FILE's name, and
// FILE.partial goes last, so that whatever fails or ends the game leaves a
// whole recording.
bool ReplayWriter::finish(std::uint64_t world_digest, std::string& error)
{
    error.clear();
    placed.clear();
    Recording written;
    // After a write that failed, FILE.partial keeps what it took (add() said so).
    const bool finished = failure.empty() && end_partial(world_digest, written, error) &&
                          write_compact(compact_recording(written), error);
    if (finished) remove_partial(error);
    partial = NewFile{};
    return finished && error.empty();
}

// The last block and the trailer, and FILE.partial read back whole.
bool ReplayWriter::end_partial(std::uint64_t world_digest, Recording& written, std::string& error)
{
    const std::uint32_t file_check = encoder.end(world_digest);
    if (!write_encoded()) {
        error = failure;
        return false;
    }
    reached(WriterStep::partial_complete);
    if (!read_written(written, error)) return false;
    if (written.complete && stored_file_check(written) == file_check) return true;
    error = printable(partial_path) + ": does not read back as it was written";
    return false;
}

// Where the recording stays when its compact form cannot be made.
std::string ReplayWriter::kept() const
{
    if (has_its_name(partial)) return "; the recording stays in " + printable(partial_path);
    return "; the recording is lost: " + printable(partial_path) + ", which held it, is another file now";
}

// The compact form, written and on the disk in a new file, then under the
// first free name of FILE, FILE.1, ... Made without a name where the
// system can: no other program sees it before it is whole. Else it is made
// under a stand-in name, FILE.compacting (FILE.1.compacting, ... when that
// is taken), and made again under the next one when another file takes
// the stand-in's name meanwhile.
bool ReplayWriter::write_compact(const std::vector<std::uint8_t>& compact, std::string& error)
{
    bool unnamed = !test_hooks.named_files_only;
    NewFile made;
    unsigned target = 0;
    unsigned stand_in = 0;
    while (target < most_names && stand_in < most_names) {
        const std::string stand_in_path = path + name_suffix(stand_in) + std::string(compacting_suffix);
        if (!made.file.is_open()) {
            std::error_code ec = make_new_file_beside(partial, stand_in_path, made, unnamed);
            if (ec == std::errc::file_exists) {
                ++stand_in;
                continue;
            }
            if (ec) {
                error = printable(stand_in_path) + ": cannot be created: " + ec.message() + kept();
                return false;
            }
            ec = append_to_file(made.file, compact);
            if (!ec) ec = sync_file(made.file);
            if (ec) {
                error = printable(stand_in_path) + ": could not be written whole: " + ec.message() + kept();
                discard(made);
                return false;
            }
            reached(WriterStep::compact_written);
        }
        const std::string target_path = path + name_suffix(target);
        std::error_code ec = name_new_file(made, target_path);
        if (!ec) {
            placed = target_path;
            reached(WriterStep::compact_named);
            return true;
        }
        if (ec == std::errc::file_exists) {
            ++target;
            continue;
        }
        if (ec == std::errc::no_such_file_or_directory) {
            // Its stand-in name was taken from under it, or a file without
            // a name cannot be linked here: written again, under a name.
            if (!made.name.empty()) ++stand_in;
            made = NewFile{};
            unnamed = false;
            continue;
        }
        error = (made.name.empty() ? printable(target_path) + ": cannot be created: "
                                   : printable(stand_in_path) + ": cannot be renamed to " + printable(target_path) +
                                         ": ") +
                ec.message() + kept();
        discard(made);
        return false;
    }
    error = printable(path) + ": cannot be created: it and every name up to " +
            printable(path + name_suffix(most_names - 1)) + " are taken" + kept();
    discard(made);
    return false;
}

// FILE.partial's name goes only while it leads to the game's file; what
// another program has put there stays. The line says where the recording
// is when a name was not the game's to use.
void ReplayWriter::remove_partial(std::string& error)
{
    std::error_code cause;
    const NameRemoval removal = remove_file_name(partial, cause, [this] { reached(WriterStep::partial_checked); });
    const std::string where = "the recording is complete in " + printable(placed);
    if (removal == NameRemoval::failed) {
        error = printable(partial_path) + ": cannot be removed (" + printable(placed) + " is complete): " +
                cause.message();
        return;
    }
    if (removal == NameRemoval::removed) reached(WriterStep::partial_removed);
    const bool elsewhere = placed != path;
    const bool replaced = removal == NameRemoval::another_file;
    if (elsewhere && replaced) {
        error = printable(path) + " and " + printable(partial_path) + ": taken by other files meanwhile, which stay; " +
                where;
    } else if (elsewhere) {
        error = printable(path) + ": taken by another file meanwhile, which stays; " + where;
    } else if (replaced) {
        error = printable(partial_path) + ": replaced by another file meanwhile, which stays; " + where;
    }
}

void ReplayWriter::abandon()
{
    discard(partial);
}

void ReplayWriter::reached(WriterStep step) const
{
    if (test_hooks.at_step) test_hooks.at_step(step);
}
