/*
 * Checks recordings from writing to replaying. ReplayWriter's output is loaded back, compared with
 * bytes that RawRecording assembles independently, and damaged in many ways that load_recording
 * has to refuse with a one-line error. A file under its final name needs its trailer, while a
 * .partial file may stop early and yields its whole blocks. The later tests fly games with a
 * scripted pilot, replay their inputs and compare world digests, ending with the recordings kept
 * in tests/data.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "alloc_counter.h"
#include "digest.h"
#include "pilot.h"
#include "replay.h"
#include "verify.h"
#include "version.h"

namespace {

using Bytes = std::string;

// CRC-32 of IEEE 802.3 bit by bit, continued from the CRC of the bytes before.
std::uint32_t reference_crc(std::uint32_t crc, const Bytes& bytes)
{
    // A finished CRC is stored inverted. Inverting it again restores the working register, so
    // feeding bytes in pieces gives the same result as one pass, and a start of 0 becomes all
    // ones.
    crc = ~crc;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? 0xedb88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

// Seven bits a byte, lowest first, with the top bit set while more follow: 60 is the single byte
// 3c, 300 is ac 02. The loop runs at least once, so 0 still takes one byte.
Bytes varint(std::uint64_t v)
{
    Bytes out;
    do {
        out += static_cast<char>((v & 0x7f) | (v >= 0x80 ? 0x80 : 0));
        v >>= 7;
    } while (v != 0);
    return out;
}

// Little-endian: fixed(0x1234, 2) gives the bytes 34 12. Bits beyond the size are dropped.
Bytes fixed(std::uint64_t v, int size)
{
    Bytes out;
    for (int i = 0; i < size; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
}

// A run as the format codes it: (length << 6) | keys, length 0 filling the
// rest of its block.
std::uint64_t run(std::uint64_t length, std::uint32_t keys)
{
    // Six bits are kept for keys though there are five controls, so a test can code the invalid
    // bit 0x20. Larger key values would spill into the length.
    return length << 6 | keys;
}

// Recordings built byte by byte from docs/replay-format.md, including those
// the game never writes.
struct RawRecording {
    Bytes bytes;
    // The CRC of the first crc_end bytes. Both start at 0, so a recording made from ready bytes,
    // as in RawRecording{one_block}, is summed from its beginning on first use.
    std::uint32_t crc = 0;
    std::size_t crc_end = 0;

    // The CRC-32 of all the bytes so far.
    std::uint32_t crc_so_far()
    {
        // Adds just the bytes appended since the last call. Earlier check bytes are among them, so
        // each check covers the whole file before it, header included.
        crc = reference_crc(crc, bytes.substr(crc_end));
        crc_end = bytes.size();
        return crc;
    }

    // Starts over from an empty recording, CRC state included. The result is 8 bytes of magic, one
    // of format version, one of length and then the game's version text; the parameters let tests
    // write invalid ones.
    RawRecording& header(int version = 1, const Bytes& game = game_version)
    {
        *this = {};
        bytes = Bytes("\x89SFR\r\n\x1a\n", 8);
        bytes += static_cast<char>(version);
        bytes += static_cast<char>(game.size());
        bytes += game;
        return *this;
    }
    RawRecording& block(std::uint64_t ticks, const std::vector<std::uint64_t>& runs)
    {
        bytes += varint(ticks);
        for (std::uint64_t r : runs) bytes += varint(r);
        // The block's check is the low 16 bits of the running CRC, so it must be taken after the
        // tick count and runs are in place.
        bytes += fixed(crc_so_far() & 0xffff, 2);
        return *this;
    }
    // A zero where a block's tick count would stand marks the trailer. With two 8-byte numbers and
    // the full 4-byte CRC it takes 21 bytes. The tick count is not checked against the blocks, so
    // tests can make it wrong.
    RawRecording& trailer(std::uint64_t ticks, std::uint64_t digest)
    {
        bytes += '\0';
        bytes += fixed(ticks, 8) + fixed(digest, 8);
        bytes += fixed(crc_so_far(), 4);
        return *this;
    }
};

std::vector<InputBits> played(const Recording& recording)
{
    std::vector<InputBits> inputs;
    for (ReplayCursor cursor(recording); !cursor.done();) inputs.push_back(cursor.next());
    return inputs;
}

// Seeded random chords of the controls, a new one after `every` ticks on
// average, at random ticks.
std::vector<InputBits> random_inputs(std::size_t ticks, std::uint32_t every, std::uint32_t seed)
{
    Mt19937 rng(seed);
    std::vector<InputBits> inputs;
    InputBits keys = 0;
    for (std::size_t i = 0; i < ticks; ++i) {
        if (random_int(rng, every) == 0) keys = random_int(rng, 32);
        inputs.push_back(keys);
    }
    return inputs;
}

// Each test in a fresh temporary folder.
class ReplayFiles : public testing::Test {
protected:
    std::filesystem::path directory;

    ReplayFiles()
    {
        std::random_device random;
        // create_directory returns false when the folder already exists, so a clash with another
        // run draws a new number instead of sharing the folder.
        do {
            directory = std::filesystem::temp_directory_path() / ("shieldfall-replay-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(directory));
    }
    ~ReplayFiles() override { std::filesystem::remove_all(directory); }

    std::string path(const std::string& name) const { return (directory / name).string(); }

    std::string write_file(const std::string& name, const Bytes& bytes) const
    {
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before its path is returned. An existing file of that name is replaced.
        std::ofstream(path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    static Bytes read_file(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string record(const std::string& name, const std::vector<InputBits>& inputs, std::uint64_t digest = 0x1234)
    {
        ReplayWriter writer;
        std::string error;
        EXPECT_TRUE(writer.open(path(name), error)) << error;
        for (InputBits input : inputs) writer.add(input);
        EXPECT_TRUE(writer.finish(digest, error)) << error;
        return path(name);
    }

    // The error for a bad file, or "" when it loads.
    static std::string load_error(const std::string& file)
    {
        Recording recording;
        std::string error;
        bool loaded = load_recording(file, recording, error);
        // Each load through here also checks the loader's contract: the error is empty exactly
        // when loading succeeds, and it never spans two lines.
        EXPECT_EQ(loaded, error.empty()) << file;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        return loaded ? "" : error;
    }
};

} // namespace

TEST_F(ReplayFiles, RecordedInputsPlayBackTickForTick)
{
    struct Case {
        const char* name;
        std::vector<InputBits> inputs;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"one tick", {input_fire}},
        {"a block less one", std::vector<InputBits>(59, input_up)},
        {"a block", std::vector<InputBits>(60, input_left | input_fire)},
        {"a block and one", std::vector<InputBits>(61, 0)},
        {"every tick new", random_inputs(250, 1, 3)},
        {"runs across block ends", random_inputs(1000, 37, 4)},
        {"all five controls and none", random_inputs(700, 90, 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one name, so finishing has to replace the recording of the case before.
        std::string file = record("case.sfr", c.inputs, 0xfedcba9876543210u);
        Recording recording;
        std::string error;
        ASSERT_TRUE(load_recording(file, recording, error)) << error;
        EXPECT_TRUE(recording.complete);
        EXPECT_EQ(recording.ticks, c.inputs.size());
        // Rounds up, as the last block may be short: 59 and 60 inputs make one block, 61 make two,
        // none make none.
        EXPECT_EQ(recording.blocks, (c.inputs.size() + 59) / 60);
        EXPECT_EQ(recording.digest, 0xfedcba9876543210u);
        EXPECT_EQ(recording.game_version(), game_version);
        EXPECT_EQ(played(recording), c.inputs);
        EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
    }
}

// The writer's bytes, against the format written out by hand.
TEST_F(ReplayFiles, TheWriterWritesTheDocumentedFormat)
{
    std::vector<InputBits> inputs(3, input_fire);
    // resize() fills just the added places: ticks 0 to 2 fire, 3 to 59 have no keys, 60 to 69 are
    // left and up, 70 and 71 are right. The runs below follow from this, with length 0 for the
    // last run of a block.
    inputs.resize(60, 0);
    inputs.resize(70, input_left | input_up);
    inputs.resize(72, input_right);
    Bytes expected = RawRecording{}
                         .header()
                         .block(60, {run(3, input_fire), run(0, 0)})
                         .block(12, {run(10, input_left | input_up), run(0, input_right)})
                         .trailer(72, 0x0102030405060708u)
                         .bytes;
    EXPECT_EQ(read_file(record("doc.sfr", inputs, 0x0102030405060708u)), expected);
}

TEST_F(ReplayFiles, EachBlockIsOnDiskOnceFullAndFileIsNamedAtTheEnd)
{
    ReplayWriter writer;
    std::string error;
    const std::string file = path("live.sfr");
    ASSERT_TRUE(writer.open(file, error)) << error;
    std::vector<InputBits> inputs = random_inputs(150, 7, 9);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        writer.add(inputs[i]);
        // Loads while the writer still has the file open, after ticks 0, 25, 50 and so on to 125.
        // The first load finds no full block yet, so the header alone must already be readable.
        if (i % 25 != 0) continue;
        // What a crash now would leave: every full block, read back.
        Recording partial;
        ASSERT_TRUE(load_recording(file + ".partial", partial, error)) << error;
        EXPECT_FALSE(partial.complete);
        // Integer division drops the unfinished block: after tick 75 there are 76 inputs and 60 on
        // disk, after tick 125 there are 120.
        EXPECT_EQ(partial.ticks, (i + 1) / 60 * 60) << "after tick " << i;
        EXPECT_EQ(played(partial), std::vector<InputBits>(inputs.begin(), inputs.begin() + partial.ticks));
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    ASSERT_TRUE(writer.finish(7, error)) << error;
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
}

TEST_F(ReplayFiles, AGameThatDoesNotEndNormallyLeavesThePartialFile)
{
    std::vector<InputBits> inputs = random_inputs(200, 11, 2);
    {
        ReplayWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path("cut.sfr"), error)) << error;
        // The writer goes out of scope without finish(). Of 200 inputs, three full blocks or 180
        // ticks survive, and the last 20 are lost.
        for (InputBits input : inputs) writer.add(input);
    }
    EXPECT_FALSE(std::filesystem::exists(path("cut.sfr")));
    Recording recording;
    std::string error;
    ASSERT_TRUE(load_recording(path("cut.sfr.partial"), recording, error)) << error;
    EXPECT_EQ(played(recording), std::vector<InputBits>(inputs.begin(), inputs.begin() + 180));
    // Under its final name it would be incomplete.
    std::filesystem::rename(path("cut.sfr.partial"), path("cut.sfr"));
    EXPECT_EQ(load_error(path("cut.sfr")), "ends after 3 blocks, without its trailer");
}

TEST_F(ReplayFiles, AnHourOfPlayFitsInAFewKilobytes)
{
    struct Case {
        const char* name;
        std::uint32_t change_every;
        std::size_t most_bytes;
    };
    // Four bytes a second with the controls held, about six for a change
    // every second or two.
    const Case cases[] = {
        {"keys held", 1u << 30, 15000},
        {"a new chord every 2 s", 120, 20000},
        {"a new chord every second", 60, 25000},
    };
    for (const Case& c : cases) {
        // 216000 ticks are an hour at 60 a second, so 3600 blocks. A block with one run takes 4
        // bytes: tick count, run and two of check. That makes 14400 bytes plus header and trailer;
        // a change of keys adds a run of one or two bytes.
        std::string file = record("hour.sfr", random_inputs(216000, c.change_every, 6));
        std::uintmax_t size = std::filesystem::file_size(file);
        EXPECT_LE(size, c.most_bytes) << c.name;
        RecordProperty(c.name, std::to_string(size));
    }
}

TEST_F(ReplayFiles, BadRecordingsAreNamedInOneLine)
{
    RawRecording good;
    good.header().block(60, {run(5, input_fire), run(0, 0)});
    // Taken before the trailer is added, as the base for the cases below that need a valid block
    // with a different ending.
    Bytes one_block = good.bytes;
    good.trailer(60, 1);

    Bytes bad_check = one_block;
    // Damages the stored check and leaves the data intact.
    bad_check[bad_check.size() - 1] ^= 0x40;

    RawRecording too_many_ticks;
    too_many_ticks.header();
    // At 216000 ticks a block, 19884 blocks make 4294944000 ticks, still under 2^32 = 4294967296.
    // The 19885th is the first to pass it.
    for (int i = 0; i < 19885; ++i) too_many_ticks.block(max_block_ticks, {run(0, input_up)});

    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
    // Strings with zero bytes inside need their length given, or they would end at the first zero.
    // The run over 32 bits is a block of 60 ticks (3c) followed by five bytes of seven set bits,
    // 35 in all.
    const Case cases[] = {
        {"empty", "", "empty file"},
        {"a PNG", Bytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "not a shieldfall recording"},
        {"text", "shieldfall replay\n", "not a shieldfall recording"},
        {"half a magic", Bytes("\x89SFR", 4), "ends inside the header"},
        {"a newer format", RawRecording{}.header(2).block(60, {run(0, 0)}).trailer(60, 0).bytes,
         "format version 2 is newer than this game reads (1)"},
        {"format 0", RawRecording{}.header(0).bytes, "format version 0 does not exist"},
        {"no game version", RawRecording{}.header(1, "").bytes,
         "the game's version in the header is 0 bytes long, not 1 to 32"},
        {"a game version of control characters", RawRecording{}.header(1, "0.1\n").bytes,
         "the game's version in the header is not printable text"},
        {"a sixth control", RawRecording{}.header().block(60, {run(0, 0x20 | input_up)}).bytes,
         "block 1: key bits 0x20 outside the five controls"},
        {"more than an hour in a block", RawRecording{}.header().block(216001, {run(0, 0)}).bytes,
         "block 1 claims 216001 ticks, more than an hour holds (216000)"},
        {"runs longer than their block", RawRecording{}.header().block(10, {run(11, 0)}).bytes,
         "block 1: runs of more ticks than the block's 10"},
        {"a tick count of six bytes", RawRecording{}.header().bytes + Bytes(6, '\xff'), "block 1: malformed tick count"},
        {"a run number over 32 bits", RawRecording{}.header().bytes + "\x3c" + Bytes(4, '\xff') + "\x7f",
         "block 1: malformed run"},
        {"a flipped check bit", bad_check, "block 1 (at byte 15): checksum mismatch"},
        {"blocks of over 2^32 ticks", too_many_ticks.bytes, "more than 2^32 ticks"},
        {"a trailer of over 2^32 ticks", RawRecording{one_block}.trailer((1ull << 32) + 1, 0).bytes,
         "the trailer counts 4294967297 ticks, over 2^32"},
        {"a trailer that miscounts", RawRecording{one_block}.trailer(61, 0).bytes,
         "the trailer counts 61 ticks, the blocks hold 60"},
        {"bytes after the trailer", good.bytes + "x", "1 byte after the trailer"},
        {"no trailer", one_block, "ends after 1 block, without its trailer"},
    };
    for (const Case& c : cases) EXPECT_EQ(load_error(write_file("bad.sfr", c.bytes)), c.error) << c.name;

    EXPECT_EQ(load_error(path("missing.sfr")), "cannot open: no such file");
    std::filesystem::create_directory(path("folder.sfr"));
    EXPECT_EQ(load_error(path("folder.sfr")), "not a regular file");
#ifndef _WIN32
    // Sparse here: no disk is filled. Refused by its size, unread.
    std::string huge = write_file("huge.sfr", good.bytes);
    // One byte over the limit, so the test also pins the limit itself.
    std::filesystem::resize_file(huge, (std::uintmax_t{256} << 20) + 1);
    EXPECT_EQ(load_error(huge), "larger than any recording (256 MiB)");
#endif
}

TEST_F(ReplayFiles, EveryTruncationIsRefusedUnlessThePartialFileEndsAfterABlock)
{
    RawRecording raw;
    raw.header().block(60, {run(2, input_fire), run(0, 0)});
    std::size_t header_size = 8 + 2 + std::string(game_version).size();
    // The file size after each block, which tells below how many blocks a cut leaves whole.
    std::vector<std::size_t> block_ends{raw.bytes.size()};
    raw.block(60, {run(30, input_left), run(0, input_up | input_fire)});
    block_ends.push_back(raw.bytes.size());
    raw.block(7, {run(0, input_down)});
    block_ends.push_back(raw.bytes.size());
    raw.trailer(127, 5);

    for (std::size_t size = 0; size < raw.bytes.size(); ++size) {
        Bytes cut = raw.bytes.substr(0, size);
        EXPECT_NE(load_error(write_file("cut.sfr", cut)), "") << "cut at " << size;

        Recording recording;
        std::string error;
        bool loaded = load_recording(write_file("cut.sfr.partial", cut), recording, error);
        // A partial file loads as soon as its header is whole, even with no block behind it.
        EXPECT_EQ(loaded, size >= header_size) << "cut at " << size << ": " << error;
        if (!loaded) continue;
        std::size_t whole_blocks = 0;
        while (whole_blocks < block_ends.size() && block_ends[whole_blocks] <= size) ++whole_blocks;
        // Indexed by the number of whole blocks, which hold 60, 60 and 7 ticks. A cut inside the
        // trailer keeps all three, 127 ticks, but doesn't count as complete.
        const std::uint64_t ticks[] = {0, 60, 120, 127};
        EXPECT_EQ(recording.blocks, whole_blocks) << "cut at " << size;
        EXPECT_EQ(recording.ticks, ticks[whole_blocks]) << "cut at " << size;
        EXPECT_FALSE(recording.complete);
    }
    // Whole, the partial file is complete.
    Recording recording;
    std::string error;
    ASSERT_TRUE(load_recording(write_file("whole.sfr.partial", raw.bytes), recording, error)) << error;
    EXPECT_TRUE(recording.complete);
    EXPECT_EQ(recording.digest, 5u);
}

TEST_F(ReplayFiles, EverySingleBitFlipIsRefused)
{
    // 130 ticks make two full blocks and one of 10, so the flips hit the header, full and short
    // blocks, and the trailer. The final name matters: a .partial file is allowed to end early.
    Bytes good = read_file(record("good.sfr", random_inputs(130, 13, 8), 0x5eed));
    for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
        Bytes flipped = good;
        flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
        EXPECT_NE(load_error(write_file("flipped.sfr", flipped)), "") << "bit " << bit;
    }
}

// Checking a loaded file allocates nothing, whatever it claims.
TEST_F(ReplayFiles, CheckingAllocatesNothing)
{
    Recording recording;
    // Built inside a lambda so that its temporaries are gone before the allocations are counted.
    recording.bytes = [] {
        RawRecording raw;
        raw.header();
        for (int i = 0; i < 1000; ++i) raw.block(max_block_ticks, {run(3, 1), run(0, 2)});
        Bytes bytes = raw.trailer(1000ull * max_block_ticks, 9).bytes;
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }();
    std::string error;
    // Nothing may come between this reading and the check, since an allocation there would be
    // counted against it.
    std::size_t before = allocation_count();
    bool checked = check_recording(recording, false, error);
    EXPECT_EQ(allocation_count(), before);
    EXPECT_TRUE(checked) << error;
    // 1000 blocks of 216000 ticks, well below the 2^32 limit.
    EXPECT_EQ(recording.ticks, 216000000u);
}

// ---- Verifying ----

namespace {

// A game flown by the pilot, recorded as the game records it.
struct PilotGame {
    GameState world;
    std::vector<InputBits> inputs;

    PilotGame(std::uint32_t seed, int ticks)
    {
        init_world(world);
        Pilot pilot(seed);
        for (int i = 0; i < ticks; ++i) {
            // The pilot chooses from the world as it stands before the tick, and that same input
            // is stored and applied. Swapping the order would record inputs that don't lead to
            // this world.
            inputs.push_back(pilot.next(world));
            world.tick(inputs.back());
        }
    }
};

} // namespace

TEST_F(ReplayFiles, PlayingARecordingRebuildsTheWorld)
{
    PilotGame game(31u, 3000);
    std::string file = record("pilot.sfr", game.inputs, world_digest(game.world));
    Recording recording;
    std::string error;
    ASSERT_TRUE(load_recording(file, recording, error)) << error;
    GameState replayed;
    // The world is passed in without init_world(), so setting up the start of the game is left to
    // play_recording().
    play_recording(replayed, recording);
    EXPECT_EQ(replayed, game.world);
    EXPECT_EQ(world_digest(replayed), recording.digest);
}

TEST_F(ReplayFiles, VerifyPrintsOneLineAndTellsWhetherTheDigestsAgree)
{
    PilotGame game(5u, 400);
    const std::uint64_t digest = world_digest(game.world);
    std::string good = record("good.sfr", game.inputs, digest);
    // A well-formed recording whose digest is off by one bit: it must load and replay, and fail
    // just in the comparison.
    std::string other = record("other.sfr", game.inputs, digest ^ 1);
    // A partial file with its trailer counts as complete, so its digest is compared too.
    std::filesystem::copy_file(good, good + ".partial");
    // Sixteen hex digits, padded with zeros, and the terminating null.
    char digest_text[17];
    std::snprintf(digest_text, sizeof digest_text, "%016llx", static_cast<unsigned long long>(digest));

    struct Case {
        std::string file;
        int status;
        std::string verdict;
    };
    const Case cases[] = {
        {good, 0, "equals the recorded digest"},
        {other, 1, "DIFFERS from the recorded digest"},
        {good + ".partial", 0, "equals the recorded digest"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        std::string error;
        int status = verify_recording(c.file, error);
        std::string line = testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status) << c.file;
        EXPECT_EQ(error, "");
        // rfind() with position 0 can match at the start alone, so this tests for a prefix.
        EXPECT_EQ(line.rfind(c.file + ": 400 ticks, digest " + digest_text + ", ", 0), 0u) << line;
        EXPECT_NE(line.find(c.verdict), std::string::npos) << line;
        // The first newline is also the last character, so exactly one line was printed.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    }

    // Cut short: the blocks before, and no digest to compare with.
    Bytes bytes = read_file(good);
    // The 21 bytes of the trailer and 9 more. 400 ticks are six full blocks, 360 ticks, and one of
    // 40; the 9 bytes must come out of that last block alone for 360 to remain. A pilot that
    // changes keys less often could make it too short for that.
    std::string cut = write_file("cut.sfr.partial", bytes.substr(0, bytes.size() - 30));
    testing::internal::CaptureStdout();
    std::string error;
    EXPECT_EQ(verify_recording(cut, error), 0);
    std::string line = testing::internal::GetCapturedStdout();
    EXPECT_EQ(line.rfind(cut + ": 360 ticks, digest ", 0), 0u) << line;
    EXPECT_NE(line.find("cut short, no recorded digest to compare with"), std::string::npos) << line;

    testing::internal::CaptureStdout();
    // Status 1 also stands for differing digests. A file that can't be loaded is told apart by its
    // error text and by printing nothing.
    EXPECT_EQ(verify_recording(path("missing.sfr"), error), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(error, path("missing.sfr") + ": cannot open: no such file");
}

// tests/data/ holds recordings made by the Linux build and by the Windows
// build under Wine: each plays back, on whichever platform runs this, to the
// world whose digest it ends with.
TEST(CommittedRecordings, PlayBackToTheirRecordedDigests)
{
    std::vector<std::filesystem::path> files;
    // Takes finished recordings: the extension of a name ending in .sfr.partial is .partial, so it
    // is passed over.
    for (const auto& entry : std::filesystem::directory_iterator(SHIELDFALL_SOURCE_DIR "/tests/data"))
        if (entry.path().extension() == ".sfr") files.push_back(entry.path());
    // Without this an empty folder would pass, as the loop would have nothing to check.
    ASSERT_GE(files.size(), 2u);
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        Recording recording;
        std::string error;
        ASSERT_TRUE(load_recording(file.string(), recording, error)) << error;
        // The recorded digest comes from the trailer, so an incomplete recording would have
        // nothing to compare with.
        ASSERT_TRUE(recording.complete);
        GameState world;
        play_recording(world, recording);
        EXPECT_EQ(world_digest(world), recording.digest);
    }
}
