// Writing a recording: blocks appended and flushed as the game goes, the compact form at its end.
#include "replay/writer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/check.h"
#include "base/file_write.h"
#include "base/native_path.h"
#include "replay/compaction.h"
#include "replay/encode.h"
#include "replay/recording.h"

namespace {

// The most ReplayWriter holds before it writes: the header, a block of a
// second (its tick count, a byte a tick, its check) or the trailer.
constexpr std::size_t most_pending_bytes =
    std::max({sizeof replay_magic + 2 + max_version_size, 1 + ticks_per_block + block_check_size, trailer_size});

} // namespace

bool ReplayWriter::open(const std::string& file_path, std::string& error)
{
    path = file_path;
    partial_path = file_path + std::string(partial_suffix);
    file.open(native_path(partial_path), std::ios::binary | std::ios::trunc);
    if (!file.is_open()) {
        error = partial_path + ": cannot be created";
        return false;
    }
    pending.reserve(most_pending_bytes);
    put_header(pending, crc);
    write_pending();
    return true;
}

void ReplayWriter::add(InputBits input)
{
    CHECK((input & ~input_controls) == 0);
    block_inputs[block_ticks++] = input;
    ++ticks;
    if (block_ticks == ticks_per_block) write_block();
}

void ReplayWriter::write_block()
{
    const InputBits* next = block_inputs;
    put_block(pending, block_ticks, [&] { return *next++; }, crc);
    block_ticks = 0;
    write_pending();
}

// Flushed at once, so that a game cut short keeps it.
void ReplayWriter::write_pending()
{
    file.write(reinterpret_cast<const char*>(pending.data()), static_cast<std::streamsize>(pending.size()));
    file.flush();
    pending.clear();
}

bool ReplayWriter::finish(std::uint64_t world_digest, std::string& error)
{
    if (block_ticks > 0) write_block();
    std::uint32_t file_check = put_trailer(pending, ticks, world_digest, crc);
    write_pending();
    file.close();
    if (file.fail()) {
        error = partial_path + ": could not be written whole";
        return false;
    }
    return replace_with_compact(file_check, error);
}

// FILE.partial is read back through the reader and must be what was written,
// to its trailer's CRC-32 of the whole file (file_check). Its compact form
// is written in full under a name of its own before it takes FILE's name,
// and FILE.partial goes last, so that whatever fails leaves it.
bool ReplayWriter::replace_with_compact(std::uint32_t file_check, std::string& error)
{
    const std::string kept = "; the recording stays in " + partial_path;
    Recording written;
    std::string why;
    if (!load_recording(partial_path, written, why)) {
        error = partial_path + ": cannot be read back: " + why;
        return false;
    }
    if (!written.complete || stored_file_check(written) != file_check) {
        error = partial_path + ": does not read back as it was written";
        return false;
    }
    std::vector<std::uint8_t> compact = compact_recording(written);

    const std::string compacting_path = path + std::string(compacting_suffix);
    switch (write_file_durably(compacting_path, compact)) {
    case FileWrite::written: break;
    case FileWrite::not_created: error = compacting_path + ": cannot be created" + kept; return false;
    case FileWrite::not_written: error = compacting_path + ": could not be written whole" + kept; return false;
    }
    std::error_code ec;
    std::filesystem::rename(native_path(compacting_path), native_path(path), ec);
    if (ec) {
        error = compacting_path + ": cannot be renamed to " + path + ": " + ec.message() + kept;
        std::filesystem::remove(native_path(compacting_path), ec);
        return false;
    }
    commit_folder_entry(path);
    std::filesystem::remove(native_path(partial_path), ec);
    if (ec) {
        error = partial_path + ": cannot be removed (" + path + " is complete): " + ec.message();
        return false;
    }
    return true;
}
