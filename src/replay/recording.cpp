// Reading a recording: the file read once, then the header, every block and the trailer checked.
#include "replay/recording.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>
#include <utility>

#include "base/file_read.h"
#include "base/native_path.h"
#include "replay/byte_reader.h"

namespace {

std::string count_of(std::uint64_t n, const char* thing)
{
    return std::to_string(n) + " " + thing + (n == 1 ? "" : "s");
}

std::string hex(std::uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "%#llx", static_cast<unsigned long long>(v));
    return text;
}

// What the next part of the file, a block or the trailer, turned out to be.
enum class Part {
    block,     // a whole block, checked: the walk goes on
    complete,  // the trailer, checked: the recording is whole
    cut,       // the bytes end before the part does (or before it begins)
    failed,    // something is wrong with it
};

// Walks the whole recording once, checking everything: the header, each
// block and its check, the trailer. A partial file's reading stops without
// complaint where the file ends early.
struct RecordingChecker {
    using Result = ByteReader::Result;

    Recording& rec;
    bool may_end_early;
    std::string& error;  // why the part was cut or failed
    ByteReader in;
    std::uint32_t crc = 0;
    bool check_matched = false;  // the part's check, whatever failed after it

    RecordingChecker(Recording& r, bool partial, std::string& e)
        : rec(r), may_end_early(partial), error(e), in{r.bytes.data(), r.bytes.size(), 0}
    {
    }

    bool fail(std::string what)
    {
        error = std::move(what);
        return false;
    }
    Part failed(std::string what)
    {
        error = std::move(what);
        return Part::failed;
    }
    Part cut(std::string where)
    {
        error = std::move(where);
        return Part::cut;
    }
    std::string block_name() const { return "block " + std::to_string(rec.blocks + 1); }

    bool header()
    {
        if (rec.bytes.empty()) return fail("empty file");
        std::size_t have = rec.bytes.size() < sizeof replay_magic ? rec.bytes.size() : sizeof replay_magic;
        if (std::memcmp(rec.bytes.data(), replay_magic, have) != 0) return fail("not a shieldfall recording");
        if (have < sizeof replay_magic) return fail("ends inside the header");
        in.pos = sizeof replay_magic;

        std::uint8_t version = 0;
        std::uint8_t version_size = 0;
        if (in.byte(version) != Result::ok) return fail("ends inside the header");
        if (version > replay_format_version)
            return fail("format version " + std::to_string(version) + " is newer than this game reads (" +
                        std::to_string(replay_format_version) + ")");
        if (version == 0) return fail("format version 0 does not exist");
        if (in.byte(version_size) != Result::ok) return fail("ends inside the header");
        if (version_size == 0 || version_size > max_version_size)
            return fail("the game's version in the header is " + std::to_string(version_size) +
                        " bytes long, not 1 to " + std::to_string(max_version_size));
        if (in.size - in.pos < version_size) return fail("ends inside the header");
        for (std::size_t i = 0; i < version_size; ++i) {
            std::uint8_t c = in.data[in.pos + i];
            if (c < 0x20 || c > 0x7e) return fail("the game's version in the header is not printable text");
        }
        rec.version_begin = in.pos;
        rec.version_size = version_size;
        in.pos += version_size;
        rec.blocks_begin = in.pos;
        crc = crc_update(0, in.data, in.pos);
        return true;
    }

    // How the bytes of a check compare with the CRC's: those of them that
    // the reader holds, one by one, when it holds fewer.
    enum class Check { matches, differs, cut };
    Check check_bytes(std::size_t size, std::uint32_t computed)
    {
        for (std::size_t i = 0; i < size; ++i) {
            if (in.pos == in.size) return Check::cut;
            if (in.data[in.pos] != static_cast<std::uint8_t>(computed >> (8 * i))) return Check::differs;
            ++in.pos;
        }
        return Check::matches;
    }

    // The part that begins here: a block, or the trailer after its marker.
    Part next_part()
    {
        check_matched = false;
        std::size_t start = in.pos;
        if (in.pos == in.size) return cut("ends after " + count_of(rec.blocks, "block") + ", without its trailer");
        std::uint32_t ticks = 0;
        Result r = in.varint(ticks);
        if (r == Result::malformed) return failed(block_name() + ": malformed tick count");
        if (r == Result::truncated) return cut("ends inside " + block_name());
        if (ticks == trailer_marker) {
            // The marker is the one byte 00: the first bytes of a longer
            // zero (80 00) would stand outside every check.
            if (in.pos - start != 1) return failed(block_name() + ": malformed tick count");
            return trailer(start);
        }
        if (ticks > max_block_ticks)
            return failed(block_name() + " claims " + std::to_string(ticks) + " ticks, more than an hour holds (" +
                          std::to_string(max_block_ticks) + ")");

        for (std::uint32_t done = 0; done < ticks;) {
            std::uint32_t v = 0;
            r = in.varint(v);
            if (r == Result::malformed) return failed(block_name() + ": malformed run");
            if (r == Result::truncated) return cut("ends inside " + block_name());
            Run run = decode_run(v, ticks - done);
            if (run.keys & ~input_controls)
                return failed(block_name() + ": key bits " + hex(run.keys & ~input_controls) +
                              " outside the five controls");
            if (run.length > ticks - done)
                return failed(block_name() + ": runs of more ticks than the block's " + std::to_string(ticks));
            done += run.length;
        }

        std::size_t check_at = in.pos;
        std::uint32_t computed = crc_update(crc, in.data + start, check_at - start);
        switch (check_bytes(block_check_size, computed)) {
        case Check::matches: break;
        case Check::cut: return cut("ends inside " + block_name());
        case Check::differs:
            return failed(block_name() + " (at byte " + std::to_string(start) + "): checksum mismatch");
        }
        check_matched = true;
        crc = crc_update(computed, in.data + check_at, block_check_size);

        rec.ticks += ticks;
        ++rec.blocks;
        if (rec.ticks > max_recording_ticks) return failed("more than 2^32 ticks");
        return Part::block;
    }

    // The trailer, whose marker (the byte at `start`) has been read.
    Part trailer(std::size_t start)
    {
        std::uint64_t ticks = 0, digest = 0;
        if (in.fixed(8, ticks) != Result::ok || in.fixed(8, digest) != Result::ok)
            return cut("ends inside the trailer");
        std::size_t check_at = in.pos;
        switch (check_bytes(trailer_check_size, crc_update(crc, in.data + start, check_at - start))) {
        case Check::matches: break;
        case Check::cut: return cut("ends inside the trailer");
        case Check::differs: return failed("trailer (at byte " + std::to_string(start) + "): checksum mismatch");
        }
        check_matched = true;
        if (ticks > max_recording_ticks)
            return failed("the trailer counts " + std::to_string(ticks) + " ticks, over 2^32");
        if (ticks != rec.ticks)
            return failed("the trailer counts " + std::to_string(ticks) + " ticks, the blocks hold " +
                          std::to_string(rec.ticks));
        // Counted against the file, also when the reader stops before its end.
        std::size_t after = rec.bytes.size() - in.pos;
        if (after != 0) return failed(count_of(after, "byte") + " after the trailer");
        rec.complete = true;
        rec.digest = digest;
        return Part::complete;
    }

    // Whether a partial file may end with the part at `start`, which did
    // not read whole. It was cut there if the file stops inside it, or if a
    // power cut left zeros from some byte of it to the end of the file (file
    // systems that lengthen a file before its data reaches the disk do):
    // either way the bytes of the part before the cut must be what the game
    // writes, as far as they go. Read again up to the zeros, the part must
    // come out cut, not wrong: its numbers well-formed, its keys within the
    // five controls, its runs within its block, and every byte of its check
    // that is there equal to the CRC's. A damaged part is refused even where
    // zeros follow it, unless the damage itself is a zero and only zeros
    // follow, which is what a power cut leaves.
    bool may_end_at(std::size_t start)
    {
        std::size_t zeros = in.size;
        while (zeros > start && in.data[zeros - 1] == 0) --zeros;
        in.pos = start;
        in.size = zeros;
        std::string why = std::move(error);
        Part part = zeros == start ? Part::cut : next_part();
        if (part == Part::cut) {
            error.clear();
            return true;
        }
        // A part that reads whole up to the zeros read the same before.
        if (part != Part::failed) error = std::move(why);
        return false;
    }

    bool run()
    {
        if (!header()) return false;
        for (;;) {
            std::size_t start = in.pos;
            switch (next_part()) {
            case Part::block: continue;
            case Part::complete: return true;
            case Part::cut: return may_end_early && may_end_at(start);
            // A part whose check matched is what its writer wrote: no cut
            // explains what is wrong with it (a trailer against its blocks,
            // bytes after the trailer).
            case Part::failed: return may_end_early && !check_matched && may_end_at(start);
            }
        }
    }
};

// Why a recording could not be read whole, for its line: the system's
// reason when it gave one.
std::string read_failure(const std::string& path, std::error_code cause)
{
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(native_path(path), ec);
    bool regular = std::filesystem::is_regular_file(status);
    // Windows refuses to open a folder ("Permission denied"): it is named for what it is.
    if (std::filesystem::exists(status) && !regular) return "not a regular file";
    if (!regular) {
        if (!cause || cause == std::errc::no_such_file_or_directory) return "cannot open: no such file";
        return "cannot open: " + cause.message();
    }
    if (cause) return "cannot be read: " + cause.message();
    if (std::string refused = refused_size(std::filesystem::file_size(native_path(path), ec)); !refused.empty())
        return refused;
    return "cannot be read";
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::optional<std::vector<std::uint8_t>> read;
    std::error_code cause;
    try {
        read = read_regular_file(path, max_recording_bytes, &cause);
    } catch (const std::bad_alloc&) {
        error = "too large to read into memory";
        return false;
    }
    if (!read) {
        error = read_failure(path, cause);
        return false;
    }
    bytes = std::move(*read);
    return true;
}

} // namespace

bool check_recording(Recording& recording, bool may_end_early, std::string& error)
{
    recording.ticks = 0;
    recording.blocks = 0;
    recording.complete = false;
    recording.digest = 0;
    return RecordingChecker(recording, may_end_early, error).run();
}

bool load_recording(const std::string& path, Recording& recording, std::string& error)
{
    if (!read_file(path, recording.bytes, error)) return false;
    bool partial = path.size() >= partial_suffix.size() &&
                   std::string_view(path).substr(path.size() - partial_suffix.size()) == partial_suffix;
    return check_recording(recording, partial, error);
}


std::uint32_t stored_file_check(const Recording& recording)
{
    ByteReader in{recording.bytes.data(), recording.bytes.size(), recording.bytes.size() - trailer_check_size};
    std::uint64_t stored = 0;
    in.fixed(trailer_check_size, stored);
    return static_cast<std::uint32_t>(stored);
}

std::string refused_size(std::uintmax_t size)
{
    if (size <= max_recording_bytes) return "";
    return "larger than any recording (" + std::to_string(max_recording_bytes >> 20) + " MiB)";
}
