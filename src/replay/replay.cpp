// The recording format: its bytes, the checked reading of a whole file, the playback, the writing as the game goes and the compact form it ends in.
#include "replay/replay.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

#include "base/check.h"
#include "base/file_read.h"
#include "base/native_path.h"
#include "base/version.h"

namespace {

constexpr std::uint8_t magic[8] = {0x89, 'S', 'F', 'R', '\r', '\n', 0x1a, '\n'};
constexpr std::size_t max_version_size = 32;
// Where a block's tick count would stand, 0 starts the trailer.
constexpr std::uint8_t trailer_marker = 0;
// A run is the number (length code << 6) | keys; bit 5 of the keys would be
// a sixth control, which no version has.
constexpr int run_length_shift = 6;
constexpr std::uint32_t run_keys_mask = 0x3f;
constexpr InputBits controls_mask = input_controls;
constexpr std::size_t block_check_size = 2;
constexpr std::size_t trailer_size = 1 + 8 + 8 + 4;
// Over 18,000 hours of held keys: anything larger is refused unread.
constexpr std::size_t max_recording_bytes = std::size_t{256} << 20;

// CRC-32 of IEEE 802.3 (reflected, polynomial 0xedb88320), continued from
// the CRC of the bytes before, as zlib's crc32() does.
struct Crc32Table {
    std::uint32_t entries[256] = {};

    constexpr Crc32Table()
    {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            entries[i] = c;
        }
    }
};
constexpr Crc32Table crc_table;

std::uint32_t crc_update(std::uint32_t crc, const std::uint8_t* data, std::size_t size)
{
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i) crc = crc_table.entries[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
    return ~crc;
}

// ---- Writing: every part of a recording appended to bytes in memory ----

// Unsigned LEB128: seven bits a byte, least significant first.
void put_varint(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

void put_fixed(std::vector<std::uint8_t>& out, std::uint64_t v, int size)
{
    for (int i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The check that closes a block or the trailer: the low `size` bytes of the
// CRC-32 of the file so far, which is returned. crc, that of the bytes
// before out[from], is continued over the part and then over the check.
std::uint32_t put_check(std::vector<std::uint8_t>& out, std::size_t from, int size, std::uint32_t& crc)
{
    std::uint32_t check = crc_update(crc, out.data() + from, out.size() - from);
    std::size_t at = out.size();
    put_fixed(out, check, size);
    crc = crc_update(check, out.data() + at, out.size() - at);
    return check;
}

void put_header(std::vector<std::uint8_t>& out, std::uint32_t& crc)
{
    std::size_t version_size = std::strlen(game_version);
    CHECK(version_size >= 1 && version_size <= max_version_size);
    std::size_t from = out.size();
    out.insert(out.end(), magic, magic + sizeof magic);
    out.push_back(replay_format_version);
    out.push_back(static_cast<std::uint8_t>(version_size));
    out.insert(out.end(), game_version, game_version + version_size);
    crc = crc_update(crc, out.data() + from, out.size() - from);
}

// A block of `ticks` ticks whose controls next_keys() gives in order: its
// tick count, a run for each change of the controls, the last run filling
// the rest of the block, and its check. The runs take at most a byte a tick
// (a run of n ticks at most n bytes, the last one byte).
template <typename NextKeys>
void put_block(std::vector<std::uint8_t>& out, std::uint32_t ticks, NextKeys next_keys, std::uint32_t& crc)
{
    CHECK(ticks > 0);
    std::size_t from = out.size();
    put_varint(out, ticks);
    InputBits keys = next_keys();
    std::uint32_t length = 1;
    for (std::uint32_t tick = 1; tick < ticks; ++tick) {
        InputBits next = next_keys();
        if (next != keys) {
            put_varint(out, length << run_length_shift | keys);
            keys = next;
            length = 0;
        }
        ++length;
    }
    put_varint(out, keys);  // length code 0
    put_check(out, from, block_check_size, crc);
}

// Returns its check, the CRC-32 of the whole file before it.
std::uint32_t put_trailer(std::vector<std::uint8_t>& out, std::uint64_t ticks, std::uint64_t digest,
                          std::uint32_t& crc)
{
    std::size_t from = out.size();
    out.push_back(trailer_marker);
    put_fixed(out, ticks, 8);
    put_fixed(out, digest, 8);
    return put_check(out, from, 4, crc);
}

// The most ReplayWriter holds before it writes: the header, a block of a
// second (its tick count, a byte a tick, its check) or the trailer.
constexpr std::size_t most_pending_bytes =
    std::max({sizeof magic + 2 + max_version_size, 1 + ticks_per_block + block_check_size, trailer_size});

// The bytes front to back. Each read says whether the bytes held it.
struct ByteReader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;

    enum Result { ok, truncated, malformed };

    Result byte(std::uint8_t& v)
    {
        if (pos == size) return truncated;
        v = data[pos++];
        return ok;
    }
    Result fixed(int n, std::uint64_t& v)
    {
        if (size - pos < static_cast<std::size_t>(n)) return truncated;
        v = 0;
        for (int i = 0; i < n; ++i) v |= std::uint64_t{data[pos + i]} << (8 * i);
        pos += n;
        return ok;
    }
    // At most five bytes, for a value below 2^32.
    Result varint(std::uint32_t& v)
    {
        std::uint64_t value = 0;
        for (int shift = 0; shift < 35; shift += 7) {
            if (pos == size) return truncated;
            std::uint8_t b = data[pos++];
            value |= std::uint64_t{b & 0x7fu} << shift;
            if ((b & 0x80) == 0) {
                if (value > 0xffffffffu) return malformed;
                v = static_cast<std::uint32_t>(value);
                return ok;
            }
        }
        return malformed;
    }
};

struct Run {
    std::uint32_t keys;
    std::uint32_t length;
};

// A length code of 0 fills the rest of the block.
Run decode_run(std::uint32_t v, std::uint32_t block_left)
{
    std::uint32_t code = v >> run_length_shift;
    return {v & run_keys_mask, code == 0 ? block_left : code};
}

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

// Walks the whole recording once, checking everything: the header, each
// block and its check, the trailer. A partial file's reading stops without
// complaint where the file ends early.
struct RecordingChecker {
    Recording& rec;
    bool may_end_early;
    std::string& error;
    ByteReader in;
    std::uint32_t crc = 0;

    RecordingChecker(Recording& r, bool partial, std::string& e)
        : rec(r), may_end_early(partial), error(e), in{r.bytes.data(), r.bytes.size(), 0}
    {
    }

    bool fail(std::string what)
    {
        error = std::move(what);
        return false;
    }
    // The file ends at this point: fine for a partial file after its header.
    bool ended(const std::string& where)
    {
        if (may_end_early) return true;
        return fail(where);
    }
    std::string block_name() const { return "block " + std::to_string(rec.blocks + 1); }

    bool header()
    {
        if (rec.bytes.empty()) return fail("empty file");
        std::size_t have = rec.bytes.size() < sizeof magic ? rec.bytes.size() : sizeof magic;
        if (std::memcmp(rec.bytes.data(), magic, have) != 0) return fail("not a shieldfall recording");
        if (have < sizeof magic) return fail("ends inside the header");
        in.pos = sizeof magic;

        std::uint8_t version = 0;
        std::uint8_t version_size = 0;
        if (in.byte(version) != ByteReader::ok) return fail("ends inside the header");
        if (version > replay_format_version)
            return fail("format version " + std::to_string(version) + " is newer than this game reads (" +
                        std::to_string(replay_format_version) + ")");
        if (version == 0) return fail("format version 0 does not exist");
        if (in.byte(version_size) != ByteReader::ok) return fail("ends inside the header");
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

    // One block, or the start of the trailer (trailer_started set).
    bool block(bool& trailer_started, bool& stop)
    {
        std::size_t start = in.pos;
        if (in.pos == in.size) {
            stop = true;
            return ended("ends after " + count_of(rec.blocks, "block") + ", without its trailer");
        }
        std::uint32_t ticks = 0;
        ByteReader::Result r = in.varint(ticks);
        if (r == ByteReader::malformed) return fail(block_name() + ": malformed tick count");
        if (r == ByteReader::truncated) {
            stop = true;
            return ended("ends inside " + block_name());
        }
        if (ticks == trailer_marker) {
            trailer_started = true;
            return true;
        }
        if (ticks > max_block_ticks)
            return fail(block_name() + " claims " + std::to_string(ticks) + " ticks, more than an hour holds (" +
                        std::to_string(max_block_ticks) + ")");

        for (std::uint32_t done = 0; done < ticks;) {
            std::uint32_t v = 0;
            r = in.varint(v);
            if (r == ByteReader::malformed) return fail(block_name() + ": malformed run");
            if (r == ByteReader::truncated) {
                stop = true;
                return ended("ends inside " + block_name());
            }
            Run run = decode_run(v, ticks - done);
            if (run.keys & ~controls_mask)
                return fail(block_name() + ": key bits " + hex(run.keys & ~controls_mask) +
                            " outside the five controls");
            if (run.length > ticks - done)
                return fail(block_name() + ": runs of more ticks than the block's " + std::to_string(ticks));
            done += run.length;
        }

        std::uint64_t stored = 0;
        std::size_t check_at = in.pos;
        if (in.fixed(block_check_size, stored) != ByteReader::ok) {
            stop = true;
            return ended("ends inside " + block_name());
        }
        crc = crc_update(crc, in.data + start, check_at - start);
        if (stored != (crc & 0xffffu))
            return fail(block_name() + " (at byte " + std::to_string(start) + "): checksum mismatch");
        crc = crc_update(crc, in.data + check_at, block_check_size);

        rec.ticks += ticks;
        ++rec.blocks;
        if (rec.ticks > max_recording_ticks) return fail("more than 2^32 ticks");
        return true;
    }

    bool trailer()
    {
        std::size_t start = in.pos - 1;  // the marker
        std::uint64_t ticks = 0, digest = 0, stored = 0;
        if (in.fixed(8, ticks) != ByteReader::ok || in.fixed(8, digest) != ByteReader::ok)
            return ended("ends inside the trailer");
        std::size_t check_at = in.pos;
        if (in.fixed(4, stored) != ByteReader::ok) return ended("ends inside the trailer");
        if (stored != crc_update(crc, in.data + start, check_at - start))
            return fail("trailer (at byte " + std::to_string(start) + "): checksum mismatch");
        if (ticks > max_recording_ticks) return fail("the trailer counts " + std::to_string(ticks) + " ticks, over 2^32");
        if (ticks != rec.ticks)
            return fail("the trailer counts " + std::to_string(ticks) + " ticks, the blocks hold " +
                        std::to_string(rec.ticks));
        if (in.pos != in.size) return fail(count_of(in.size - in.pos, "byte") + " after the trailer");
        rec.complete = true;
        rec.digest = digest;
        return true;
    }

    // Where the zero bytes at the end of the file begin (its size if it ends
    // in another byte). A power cut can leave the end of a file that was
    // being written as zeros, on file systems that lengthen the file before
    // its data reaches the disk.
    std::size_t zero_tail() const
    {
        std::size_t begin = in.size;
        while (begin > in.pos && in.data[begin - 1] == 0) --begin;
        return begin;
    }

    bool run()
    {
        if (!header()) return false;
        const std::size_t zeros = zero_tail();
        for (;;) {
            std::size_t start = in.pos;
            // A partial file ends where only zeros follow, and where a block
            // (or its trailer) that fails to read runs into them: it was cut
            // there.
            if (may_end_early && start >= zeros && start < in.size) return true;
            bool trailer_started = false, stop = false;
            bool read = block(trailer_started, stop) && (!trailer_started || trailer());
            if (!read && may_end_early && zeros < in.size && in.pos > zeros) {
                error.clear();
                return true;
            }
            if (!read || stop || trailer_started) return read;
        }
    }
};

// Why a recording could not be read whole, for its line.
std::string read_failure(const std::string& path)
{
    std::error_code ec;
    std::filesystem::file_status status = std::filesystem::status(native_path(path), ec);
    if (!std::filesystem::exists(status)) return "cannot open: no such file";
    if (!std::filesystem::is_regular_file(status)) return "not a regular file";
    if (std::filesystem::file_size(native_path(path), ec) > max_recording_bytes)
        return "larger than any recording (" + std::to_string(max_recording_bytes >> 20) + " MiB)";
    return "cannot be read";
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error)
{
    std::optional<std::vector<std::uint8_t>> read;
    try {
        read = read_regular_file(path, max_recording_bytes);
    } catch (const std::bad_alloc&) {
        error = "too large to read into memory";
        return false;
    }
    if (!read) {
        error = read_failure(path);
        return false;
    }
    bytes = std::move(*read);
    return true;
}

// The trailer's CRC-32 of the whole file before it, in a complete recording.
std::uint32_t stored_file_check(const Recording& recording)
{
    ByteReader in{recording.bytes.data(), recording.bytes.size(), recording.bytes.size() - 4};
    std::uint64_t stored = 0;
    in.fixed(4, stored);
    return static_cast<std::uint32_t>(stored);
}

// The file at path made of bytes, on the disk before this returns: it is
// about to replace the one copy that is (FILE.partial). False with error
// set, naming the file, when it cannot be created or written whole: then it
// is removed.
bool write_new_file(const std::string& path, const std::vector<std::uint8_t>& bytes, std::string& error)
{
#ifdef _WIN32
    int fd = _wopen(native_path(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
#else
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
#endif
    if (fd < 0) {
        error = path + ": cannot be created";
        return false;
    }
    bool written = true;
    for (std::size_t done = 0; written && done < bytes.size();) {
        std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1u << 30);
#ifdef _WIN32
        int n = _write(fd, bytes.data() + done, static_cast<unsigned>(chunk));
#else
        ssize_t n = write(fd, bytes.data() + done, chunk);
        if (n < 0 && errno == EINTR) continue;
#endif
        written = n > 0;
        if (written) done += static_cast<std::size_t>(n);
    }
#ifdef _WIN32
    written = _commit(fd) == 0 && _close(fd) == 0 && written;
#else
    written = fsync(fd) == 0 && close(fd) == 0 && written;
#endif
    if (written) return true;
    std::error_code ec;
    std::filesystem::remove(native_path(path), ec);
    error = path + ": could not be written whole";
    return false;
}

// The rename of a file into the folder on the disk too, before the older
// copy is removed. Windows commits a rename with the file system's journal.
void commit_folder_of(const std::string& path)
{
#ifndef _WIN32
    std::string folder = native_path(path).parent_path().string();
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
#else
    (void)path;
#endif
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

InputBits ReplayCursor::next()
{
    ByteReader in{recording->bytes.data(), recording->bytes.size(), pos};
    if (run_left == 0) {
        if (block_left == 0) in.varint(block_left);
        std::uint32_t v = 0;
        in.varint(v);
        Run run = decode_run(v, block_left);
        run_keys = run.keys;
        run_left = run.length;
    }
    --run_left;
    --block_left;
    ++played;
    if (block_left == 0) in.pos += block_check_size;
    pos = in.pos;
    return run_keys;
}

std::vector<std::uint8_t> compact_recording(const Recording& recording)
{
    CHECK(recording.complete);
    std::vector<std::uint8_t> out;
    // Room enough for what the game writes: the same ticks never take more
    // bytes in blocks of an hour than in blocks of a second.
    out.reserve(recording.bytes.size());
    // The same header, whichever game wrote it.
    out.assign(recording.bytes.begin(), recording.bytes.begin() + static_cast<std::ptrdiff_t>(recording.blocks_begin));
    std::uint32_t crc = crc_update(0, out.data(), out.size());
    ReplayCursor cursor(recording);
    for (std::uint64_t left = recording.ticks; left > 0;) {
        std::uint32_t ticks = left < max_block_ticks ? static_cast<std::uint32_t>(left) : max_block_ticks;
        put_block(out, ticks, [&] { return cursor.next(); }, crc);
        left -= ticks;
    }
    put_trailer(out, recording.ticks, recording.digest, crc);
    return out;
}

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
    CHECK((input & ~controls_mask) == 0);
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
    if (!write_new_file(compacting_path, compact, error)) {
        error += kept;
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(native_path(compacting_path), native_path(path), ec);
    if (ec) {
        error = compacting_path + ": cannot be renamed to " + path + ": " + ec.message() + kept;
        std::filesystem::remove(native_path(compacting_path), ec);
        return false;
    }
    commit_folder_of(path);
    std::filesystem::remove(native_path(partial_path), ec);
    if (ec) {
        error = partial_path + ": cannot be removed (" + path + " is complete): " + ec.message();
        return false;
    }
    return true;
}
