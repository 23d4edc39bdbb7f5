// Writing a recording: blocks appended as the game goes, the compact form at its end.
#include "replay/writer.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "base/native_path.h"
#include "base/printable.h"
#include "replay/compaction.h"
#include "replay/recording.h"

namespace {

std::string seconds_of(std::uint64_t ticks)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(ticks) / ticks_per_block);
    return text;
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
        return false;
    }
    if (name_is_taken(partial_path)) {
        error = printable(partial_path) +
                ": exists already (a recording left by a game that did not end? --replay and --verify take it "
                "as it is); move it away to record " + name;
        return false;
    }
    if (name_is_taken(compacting_path)) {
        error = printable(compacting_path) + ": exists already; move it away to record " + name;
        return false;
    }
    if (std::error_code ec = create_new_file(partial_path, file)) {
        error = printable(partial_path) + ": cannot be created: " + ec.message();
        return false;
    }
    encoder.out.reserve(most_encoded_at_once);
    encoder.start();
    if (!write_encoded()) {
        error = failure;
        remove_created_file(file, partial_path);
        return false;
    }
    return true;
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
    std::error_code ec = append_to_file(file, encoder.out);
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

bool ReplayWriter::finish(std::uint64_t world_digest, std::string& error)
{
    error.clear();
    if (!failure.empty()) {
        close_file(file);
        return false;
    }
    std::uint32_t file_check = encoder.end(world_digest);
    bool written = write_encoded();
    std::error_code ec = close_file(file);
    if (!written) {
        error = failure;
        return false;
    }
    if (ec) {
        error = printable(partial_path) + ": cannot be written: " + ec.message();
        return false;
    }
    return replace_with_compact(file_check, error);
}

void ReplayWriter::abandon()
{
    remove_created_file(file, partial_path);
}

// FILE.partial is read back through the reader and must be what was written,
// to its trailer's CRC-32 of the whole file (file_check). Its compact form
// is written in full under a name of its own before it takes FILE's name,
// and FILE.partial goes last, so that whatever fails leaves it.
bool ReplayWriter::replace_with_compact(std::uint32_t file_check, std::string& error)
{
    const std::string partial = printable(partial_path);
    const std::string compacting = printable(compacting_path);
    const std::string kept = "; the recording stays in " + partial;
    Recording written;
    std::string why;
    if (!load_recording(partial_path, written, why)) {
        error = partial + ": cannot be read back: " + why;
        return false;
    }
    if (!written.complete || stored_file_check(written) != file_check) {
        error = partial + ": does not read back as it was written";
        return false;
    }
    const std::vector<std::uint8_t> compact = compact_recording(written);

    OwnedFile compact_file;
    if (std::error_code ec = create_new_file(compacting_path, compact_file)) {
        error = compacting + ": cannot be created: " + ec.message() + kept;
        return false;
    }
    std::error_code ec = append_to_file(compact_file, compact);
    if (!ec) ec = sync_file(compact_file);
    if (ec) {
        error = compacting + ": could not be written whole: " + ec.message() + kept;
        remove_created_file(compact_file, compacting_path);
        return false;
    }
    if ((ec = close_file(compact_file))) {
        error = compacting + ": could not be written whole: " + ec.message() + kept;
        std::filesystem::remove(native_path(compacting_path), ec);
        return false;
    }
    if ((ec = rename_without_replacing(compacting_path, path))) {
        error = compacting + ": cannot be renamed to " + printable(path) + ": " + ec.message() + kept;
        std::filesystem::remove(native_path(compacting_path), ec);
        return false;
    }
    std::filesystem::remove(native_path(partial_path), ec);
    if (ec) {
        error = partial + ": cannot be removed (" + printable(path) + " is complete): " + ec.message();
        return false;
    }
    return true;
}
