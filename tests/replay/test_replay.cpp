// Tests of recordings: the format written and read, every refusal, play-back, compaction, verify.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/version.h"
#include "replay/compaction.h"
#include "replay/cursor.h"
#include "replay/recording.h"
#include "replay/verify.h"
#include "replay/writer.h"
#include "sim/digest.h"
#include "support/alloc_counter.h"
#include "support/file_entries.h"
#include "support/pilot.h"
#include "support/raw_recording.h"
#include "support/temp_folder.h"

namespace {

using raw::Bytes;
using raw::fixed;
using raw::run;
using raw::varint;
using RawRecording = raw::Recording;

// A recording of inputs in the documented form, cut into blocks of
// `block_ticks` ticks (the last one shorter): a run for each change of the
// controls within a block, the last run of a block filling it.
Bytes documented_form(const std::vector<InputBits>& inputs, std::uint32_t block_ticks, std::uint64_t digest,
                      const Bytes& game = game_version)
{
    RawRecording raw;
    raw.header(1, game);
    for (std::size_t begin = 0; begin < inputs.size(); begin += block_ticks) {
        std::size_t end = std::min<std::size_t>(inputs.size(), begin + block_ticks);
        std::vector<std::uint64_t> runs;
        for (std::size_t run_begin = begin, i = begin + 1; i <= end; ++i) {
            if (i < end && inputs[i] == inputs[run_begin]) continue;
            runs.push_back(run(i == end ? 0 : i - run_begin, inputs[run_begin]));
            run_begin = i;
        }
        raw.block(end - begin, runs);
    }
    return raw.trailer(inputs.size(), digest).bytes;
}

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

// A game flown by the pilot, recorded as the game records it.
struct PilotGame {
    GameState world;
    std::vector<InputBits> inputs;

    PilotGame(std::uint32_t seed, int ticks)
    {
        init_world(world);
        Pilot pilot(seed);
        for (int i = 0; i < ticks; ++i) {
            inputs.push_back(pilot.next(world));
            world.tick(inputs.back());
        }
    }
};

// Each test in a fresh temporary folder.
class ReplayFiles : public testing::Test {
protected:
    TempFolder folder{"shieldfall-replay-"};

    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }

    std::string path(const std::string& name) const { return (folder.path / name).string(); }

    std::string write_file(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream(path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }

    static Bytes read_file(const std::string& file)
    {
        const std::string bytes = files::contents(file);
        return {bytes.begin(), bytes.end()};
    }

    // Records inputs as the game does, with before_end(FILE) done just before
    // the game's end: finish()'s error, "" when it succeeded.
    std::string record_with(const std::string& name, const std::vector<InputBits>& inputs, std::uint64_t digest,
                            const std::function<void(const std::string& file)>& before_end)
    {
        ReplayWriter writer;
        std::string error;
        EXPECT_TRUE(writer.open(path(name), error)) << error;
        for (InputBits input : inputs) writer.add(input);
        before_end(path(name));
        bool finished = writer.finish(digest, error);
        EXPECT_EQ(finished, error.empty()) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
        return error;
    }

    std::string record(const std::string& name, const std::vector<InputBits>& inputs, std::uint64_t digest = 0x1234)
    {
        EXPECT_EQ(record_with(name, inputs, digest, [](const std::string&) {}), "");
        return path(name);
    }

    // The error for a bad file, or "" when it loads.
    static std::string load_error(const std::string& file)
    {
        Recording recording;
        std::string error;
        bool loaded = load_recording(file, recording, error);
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
        {"an hour and a tick", random_inputs(max_block_ticks + 1, 500, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = record(std::string(c.name) + ".sfr", c.inputs, 0xfedcba9876543210u);
        Recording recording;
        std::string error;
        ASSERT_TRUE(load_recording(file, recording, error)) << error;
        EXPECT_TRUE(recording.complete);
        EXPECT_EQ(recording.ticks, c.inputs.size());
        EXPECT_EQ(recording.blocks, (c.inputs.size() + max_block_ticks - 1) / max_block_ticks);
        EXPECT_EQ(recording.digest, 0xfedcba9876543210u);
        EXPECT_EQ(recording.game_version(), game_version);
        EXPECT_EQ(played(recording), c.inputs);
        EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
        EXPECT_FALSE(std::filesystem::exists(file + ".compacting"));
    }
}

// The writer's bytes, against the format written out by hand: FILE.partial
// in blocks of a second (as it is once whole, before its compact form is
// made), FILE in blocks of an hour.
TEST_F(ReplayFiles, TheWriterWritesTheDocumentedFormat)
{
    std::vector<InputBits> inputs(3, input_fire);
    inputs.resize(60, 0);
    inputs.resize(70, input_left | input_up);
    inputs.resize(72, input_right);
    const std::uint64_t digest = 0x0102030405060708u;
    Bytes per_second = RawRecording{}
                           .header()
                           .block(60, {run(3, input_fire), run(0, 0)})
                           .block(12, {run(10, input_left | input_up), run(0, input_right)})
                           .trailer(72, digest)
                           .bytes;
    Bytes compact = RawRecording{}
                        .header()
                        .block(72, {run(3, input_fire), run(57, 0), run(10, input_left | input_up), run(0, input_right)})
                        .trailer(72, digest)
                        .bytes;
    ReplayWriter writer;
    std::string error;
    const std::string file = path("doc.sfr");
    ASSERT_TRUE(writer.open(file, error)) << error;
    for (InputBits input : inputs) writer.add(input);
    Bytes whole_partial;
    writer.test_hooks.at_step = [&](WriterStep step) {
        if (step == WriterStep::partial_complete) whole_partial = read_file(file + ".partial");
    };
    ASSERT_TRUE(writer.finish(digest, error)) << error;
    EXPECT_EQ(whole_partial, per_second);
    EXPECT_EQ(read_file(file), compact);

    // The other tests' measure of the encoding.
    EXPECT_EQ(documented_form(inputs, ticks_per_block, digest), per_second);
    EXPECT_EQ(documented_form(inputs, max_block_ticks, digest), compact);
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
        if (i % 25 != 0) continue;
        // What a crash now would leave: every full block, read back.
        Recording partial;
        ASSERT_TRUE(load_recording(file + ".partial", partial, error)) << error;
        EXPECT_FALSE(partial.complete);
        EXPECT_EQ(partial.ticks, (i + 1) / 60 * 60) << "after tick " << i;
        EXPECT_EQ(played(partial), std::vector<InputBits>(inputs.begin(), inputs.begin() + partial.ticks));
        EXPECT_FALSE(std::filesystem::exists(file));
    }
    ASSERT_TRUE(writer.finish(7, error)) << error;
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(file + ".partial"));
    EXPECT_FALSE(std::filesystem::exists(file + ".compacting"));
}

// The blocks' controls are kept in the writer and its bytes in room made
// when the file opened: the ticks, and the blocks they fill, allocate nothing.
TEST_F(ReplayFiles, RecordingAllocatesNothingPerTick)
{
    std::vector<InputBits> inputs = random_inputs(1000, 1, 10);
    ReplayWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path("count.sfr"), error)) << error;
    std::size_t before = allocation_count();
    for (InputBits input : inputs) writer.add(input);
    EXPECT_EQ(allocation_count(), before);
    ASSERT_TRUE(writer.finish(3, error)) << error;
}

// Whatever stops the end from making FILE leaves FILE.partial, named in the
// one line, and removes nothing of anyone else's.
TEST_F(ReplayFiles, AFailingCompactionLeavesThePartialFile)
{
    const std::vector<InputBits> inputs = random_inputs(150, 9, 12);
    const std::uint64_t digest = 0xabcdef;
    const std::string file = path("game.sfr");
    const std::string partial = file + ".partial";
    const std::string compacting = file + ".compacting";
    const std::string kept = "; the recording stays in " + partial;
#ifndef _WIN32
    const std::size_t header_size = 8 + 2 + std::string(game_version).size();
#endif

    struct Case {
        const char* name;
        std::string folder;  // made before the end, and still there after it
        std::function<void(const std::string& file)> before_end;
        std::string error_begins;
        std::string error_ends;
        bool partial_whole;  // as the game wrote it, every tick and the trailer
    };
    const Case cases[] = {
        // FILE and every free name the recording could take beside it.
        {"folders at FILE and FILE.1 to FILE.99", file,
         [&](const std::string& f) {
             for (int beside = 1; beside < 100; ++beside)
                 std::filesystem::create_directory(f + "." + std::to_string(beside));
         },
         file + ": cannot be created: it and every name up to " + file + ".99 are taken", kept, true},
#ifndef _WIN32
        // On Windows no other program may write to it while the game records (WriterFiles).
        {"FILE.partial changed on the disk", "",
         [&](const std::string& f) {
             std::fstream io(f + ".partial", std::ios::in | std::ios::out | std::ios::binary);
             io.seekg(static_cast<std::streamoff>(header_size - 1));
             char last_of_version = static_cast<char>(io.get() ^ 1);
             io.seekp(static_cast<std::streamoff>(header_size - 1));
             io.put(last_of_version);
         },
         partial + ": cannot be read back: block 1 (at byte " + std::to_string(header_size) + "): checksum mismatch",
         "", false},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directory(folder.path);
        std::string error = record_with("game.sfr", inputs, digest, [&](const std::string& f) {
            if (!c.folder.empty()) std::filesystem::create_directory(c.folder);
            c.before_end(f);
        });
        EXPECT_EQ(error.rfind(c.error_begins, 0), 0u) << error;
        EXPECT_TRUE(error.size() >= c.error_ends.size() &&
                    error.compare(error.size() - c.error_ends.size(), c.error_ends.size(), c.error_ends) == 0)
            << error;
        EXPECT_FALSE(std::filesystem::is_regular_file(file));
        EXPECT_FALSE(std::filesystem::is_regular_file(compacting));
        ASSERT_TRUE(std::filesystem::is_regular_file(partial));
        EXPECT_TRUE(c.folder.empty() || std::filesystem::is_directory(c.folder));
        if (c.partial_whole) {
            EXPECT_EQ(read_file(partial), documented_form(inputs, ticks_per_block, digest));
        }
    }
}

TEST_F(ReplayFiles, AGameThatDoesNotEndNormallyLeavesThePartialFile)
{
    std::vector<InputBits> inputs = random_inputs(200, 11, 2);
    {
        ReplayWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(path("cut.sfr"), error)) << error;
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

// A finished recording is its controls in blocks of an hour, which play
// the same ticks as the blocks of a second it was made from, in fewer bytes:
// about two a change of the controls, and an hour of play fits in a few
// kilobytes. The sizes of both forms are recorded in the test's properties.
TEST_F(ReplayFiles, AnHourOfPlayFitsInAFewKilobytes)
{
    PilotGame pilot(1u, 6000);
    struct Case {
        const char* name;
        std::vector<InputBits> inputs;
        std::size_t most_bytes;
    };
    const Case cases[] = {
        {"keys held", random_inputs(216000, 1u << 30, 6), 8000},
        {"a new chord every 2 s", random_inputs(216000, 120, 6), 8000},
        {"a new chord every second", random_inputs(216000, 60, 6), 8000},
        // Never more than a byte a tick, and the header, check and trailer.
        {"a new chord every tick for 10 minutes", random_inputs(36000, 1, 6), 36000 + 64},
        {"the pilot's 100 s", pilot.inputs, 6000 + 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".sfr";
        std::string file = record(name, c.inputs, 0x77);
        Bytes per_second = documented_form(c.inputs, ticks_per_block, 0x77);
        Bytes compact = documented_form(c.inputs, max_block_ticks, 0x77);
        Bytes written = read_file(file);
        EXPECT_TRUE(written == compact) << written.size() << " bytes, not " << compact.size();
        EXPECT_LT(compact.size(), per_second.size());
        EXPECT_LE(compact.size(), c.most_bytes);
        RecordProperty(std::string(c.name) + ", in blocks of a second", std::to_string(per_second.size()));
        RecordProperty(c.name, std::to_string(written.size()));

        Recording finished, seconds;
        std::string error;
        ASSERT_TRUE(load_recording(file, finished, error)) << error;
        ASSERT_TRUE(load_recording(write_file(name + ".partial", per_second), seconds, error)) << error;
        EXPECT_EQ(finished.ticks, seconds.ticks);
        EXPECT_EQ(finished.digest, seconds.digest);
        EXPECT_TRUE(played(finished) == played(seconds));
        EXPECT_TRUE(played(finished) == c.inputs);
    }
}

TEST_F(ReplayFiles, BadRecordingsAreNamedInOneLine)
{
    RawRecording good;
    good.header().block(60, {run(5, input_fire), run(0, 0)});
    Bytes one_block = good.bytes;
    good.trailer(60, 1);

    Bytes bad_check = one_block;
    bad_check[bad_check.size() - 1] ^= 0x40;

    RawRecording too_many_ticks;
    too_many_ticks.header();
    for (int i = 0; i < 19885; ++i) too_many_ticks.block(max_block_ticks, {run(0, input_up)});

    struct Case {
        const char* name;
        Bytes bytes;
        const char* error;
    };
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
    // The system's own reasons.
    EXPECT_EQ(load_error(path(std::string(300, 'a') + ".sfr")),
              "cannot open: " + std::generic_category().message(ENAMETOOLONG));
    EXPECT_EQ(load_error(path("bad.sfr") + "/inside.sfr"), "cannot open: " + std::generic_category().message(ENOTDIR));
    // Sparse here: no disk is filled. Refused by its size, unread.
    std::string huge = write_file("huge.sfr", good.bytes);
    std::filesystem::resize_file(huge, (std::uintmax_t{256} << 20) + 1);
    EXPECT_EQ(load_error(huge), "larger than any recording (256 MiB)");
#endif
}

namespace {

// A partial file of three blocks (60, 60 and 7 ticks) and its trailer,
// and where each block ends.
struct ThreeBlocks {
    Bytes bytes;
    std::vector<std::size_t> block_ends;

    explicit ThreeBlocks(std::uint64_t digest)
    {
        RawRecording raw;
        raw.header().block(60, {run(2, input_fire), run(0, 0)});
        block_ends.push_back(raw.bytes.size());
        raw.block(60, {run(30, input_left), run(0, input_up | input_fire)});
        block_ends.push_back(raw.bytes.size());
        raw.block(7, {run(0, input_down)});
        block_ends.push_back(raw.bytes.size());
        bytes = raw.trailer(127, digest).bytes;
    }

    // The ticks of the blocks that end at or before the byte `at`.
    std::uint64_t ticks_before(std::size_t at) const
    {
        const std::uint64_t ticks[] = {0, 60, 120, 127};
        std::size_t whole = 0;
        while (whole < block_ends.size() && block_ends[whole] <= at) ++whole;
        return ticks[whole];
    }
};

} // namespace

TEST_F(ReplayFiles, EveryTruncationIsRefusedUnlessThePartialFileEndsAfterABlock)
{
    const ThreeBlocks raw(5);
    std::size_t header_size = 8 + 2 + std::string(game_version).size();

    // A power cut may also leave zeros where the file's last bytes were to be.
    for (std::size_t size = 0; size < raw.bytes.size(); ++size) {
        for (std::size_t zeros : {0, 1, 4096}) {
            SCOPED_TRACE(testing::Message() << "cut at " << size << ", then " << zeros << " zero bytes");
            Bytes cut = raw.bytes.substr(0, size) + Bytes(zeros, '\0');
            EXPECT_NE(load_error(write_file("cut.sfr", cut)), "");

            Recording recording;
            std::string error;
            bool loaded = load_recording(write_file("cut.sfr.partial", cut), recording, error);
            EXPECT_EQ(loaded, size >= header_size) << error;
            if (!loaded) continue;
            EXPECT_EQ(recording.ticks, raw.ticks_before(size));
            EXPECT_FALSE(recording.complete);
        }
    }
    // Whole, the partial file is complete.
    Recording recording;
    std::string error;
    ASSERT_TRUE(load_recording(write_file("whole.sfr.partial", raw.bytes), recording, error)) << error;
    EXPECT_TRUE(recording.complete);
    EXPECT_EQ(recording.digest, 5u);
}

// In the finished form and in blocks of a second.
TEST_F(ReplayFiles, EverySingleBitFlipIsRefused)
{
    std::vector<InputBits> inputs = random_inputs(130, 13, 8);
    for (const Bytes& good : {read_file(record("good.sfr", inputs, 0x5eed)),
                              documented_form(inputs, ticks_per_block, 0x5eed)}) {
        for (std::size_t bit = 0; bit < good.size() * 8; ++bit) {
            Bytes flipped = good;
            flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
            EXPECT_NE(load_error(write_file("flipped.sfr", flipped)), "") << good.size() << " bytes, bit " << bit;
        }
    }
}

// What a power cut leaves is a partial file cut anywhere, and perhaps
// zeros after the cut; anything else is damage, refused under any name.
// A flipped bit is read as a cut only where it made a zero byte with nothing
// but zeros after it, which is what a power cut could have left: then the
// part that held it is dropped, and the blocks before it are read.
TEST_F(ReplayFiles, ZerosAtTheEndOfAPartialFileHideNoDamage)
{
    // One recording in 256 has a trailer whose CRC-32 ends in a zero byte.
    std::uint64_t digest = 0;
    while (ThreeBlocks(digest).bytes.back() != '\0') ++digest;
    const ThreeBlocks raw(digest);
    const Bytes& whole = raw.bytes;
    const std::size_t trailer_at = whole.size() - trailer_size;
    Recording recording;
    std::string error;
    ASSERT_TRUE(load_recording(write_file("whole.sfr.partial", whole), recording, error)) << error;
    EXPECT_TRUE(recording.complete);
    EXPECT_EQ(recording.digest, digest);

    for (std::size_t bit = 0; bit < whole.size() * 8; ++bit) {
        for (std::size_t zeros : {0, 1, 4096}) {
            SCOPED_TRACE(testing::Message() << "bit " << bit << " flipped, then " << zeros << " zero bytes");
            const std::size_t at = bit / 8;
            Bytes damaged = whole + Bytes(zeros, '\0');
            damaged[at] = static_cast<char>(damaged[at] ^ (1 << (bit % 8)));
            EXPECT_NE(load_error(write_file("damaged.sfr", damaged)), "");
            bool as_a_cut = damaged.find_first_not_of('\0', at) == Bytes::npos;
            std::string partial_error = load_error(write_file("damaged.sfr.partial", damaged));
            EXPECT_EQ(partial_error == "", as_a_cut) << partial_error;
            if (!as_a_cut) continue;
            ASSERT_TRUE(load_recording(path("damaged.sfr.partial"), recording, error)) << error;
            EXPECT_FALSE(recording.complete);
            EXPECT_EQ(recording.ticks, raw.ticks_before(at));
        }
    }

    // The cases that a zero tail once took for a power cut: the digest
    // damaged in a trailer whose check ends in zero, a damaged last block
    // and a zero after it.
    Bytes bad_digest = whole;
    bad_digest[trailer_at + 9] ^= 0x10;
    const std::string trailer_mismatch = "trailer (at byte " + std::to_string(trailer_at) + "): checksum mismatch";
    EXPECT_EQ(load_error(write_file("bad-digest.sfr.partial", bad_digest)), trailer_mismatch);
    EXPECT_EQ(load_error(write_file("bad-digest.sfr", bad_digest)), trailer_mismatch);
    EXPECT_EQ(load_error(write_file("zeros-after.sfr.partial", whole + Bytes(4, '\0'))), "4 bytes after the trailer");
    Bytes bad_block = whole.substr(0, trailer_at) + Bytes(1, '\0');
    bad_block[raw.block_ends[1] + 1] ^= 0x02;
    EXPECT_EQ(load_error(write_file("bad-block.sfr.partial", bad_block)),
              "block 3 (at byte " + std::to_string(raw.block_ends[1]) + "): checksum mismatch");

    // The trailer's marker is the one byte 00: written as 80 00, its first
    // byte would be outside every check.
    Bytes long_marker = whole.substr(0, trailer_at) + "\x80" + whole.substr(trailer_at);
    EXPECT_EQ(load_error(write_file("long-marker.sfr", long_marker)), "block 4: malformed tick count");
    EXPECT_EQ(load_error(write_file("long-marker.sfr.partial", long_marker)), "block 4: malformed tick count");
    // A tick count of more than one byte that a power cut ended in zeros is a cut.
    Bytes cut_count = whole.substr(0, trailer_at) + "\x80" + Bytes(20, '\0');
    ASSERT_TRUE(load_recording(write_file("cut-count.sfr.partial", cut_count), recording, error)) << error;
    EXPECT_EQ(recording.ticks, 127u);
}

// Checking a loaded file allocates nothing, whatever it claims.
TEST_F(ReplayFiles, CheckingAllocatesNothing)
{
    Recording recording;
    recording.bytes = [] {
        RawRecording raw;
        raw.header();
        for (int i = 0; i < 1000; ++i) raw.block(max_block_ticks, {run(3, 1), run(0, 2)});
        Bytes bytes = raw.trailer(1000ull * max_block_ticks, 9).bytes;
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    }();
    std::string error;
    std::size_t before = allocation_count();
    bool checked = check_recording(recording, false, error);
    EXPECT_EQ(allocation_count(), before);
    EXPECT_TRUE(checked) << error;
    EXPECT_EQ(recording.ticks, 216000000u);
}

// ---- Verifying ----

// The finished recording, and the same game in blocks of a second as
// FILE.partial holds it.
TEST_F(ReplayFiles, PlayingARecordingRebuildsTheWorld)
{
    PilotGame game(31u, 3000);
    const std::uint64_t digest = world_digest(game.world);
    for (const std::string& file :
         {record("pilot.sfr", game.inputs, digest),
          write_file("seconds.sfr.partial", documented_form(game.inputs, ticks_per_block, digest))}) {
        SCOPED_TRACE(file);
        Recording recording;
        std::string error;
        ASSERT_TRUE(load_recording(file, recording, error)) << error;
        GameState replayed;
        play_recording(replayed, recording);
        EXPECT_EQ(replayed, game.world);
        EXPECT_EQ(world_digest(replayed), recording.digest);
    }
}

TEST_F(ReplayFiles, VerifyGivesOneLineAndTellsWhetherTheDigestsAgree)
{
    PilotGame game(5u, 400);
    const std::uint64_t digest = world_digest(game.world);
    std::string good = record("good.sfr", game.inputs, digest);
    std::string other = record("other.sfr", game.inputs, digest ^ 1);
    std::filesystem::copy_file(good, good + ".partial");
    // As a game's FILE.partial holds it once its trailer is written.
    Bytes per_second = documented_form(game.inputs, ticks_per_block, digest);
    std::string seconds = write_file("seconds.sfr.partial", per_second);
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
        {seconds, 0, "equals the recorded digest"},
    };
    for (const Case& c : cases) {
        Verification result;
        std::string error;
        ASSERT_TRUE(verify_recording(c.file, result, error)) << error;
        std::string line = verification_line(c.file, result);
        EXPECT_EQ(result.passed() ? 0 : 1, c.status) << c.file;
        EXPECT_EQ(error, "");
        EXPECT_EQ(line.rfind(c.file + ": 400 ticks, digest " + digest_text + ", ", 0), 0u) << line;
        EXPECT_NE(line.find(c.verdict), std::string::npos) << line;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    }
    Verification other_result;
    std::string error;
    ASSERT_TRUE(verify_recording(other, other_result, error));
    EXPECT_NE(verification_line(other, other_result).find("(recorded by shieldfall " + std::string(game_version) + ")"),
              std::string::npos);

    // Cut short: the blocks before, and no digest to compare with.
    std::string cut = write_file("cut.sfr.partial", per_second.substr(0, per_second.size() - 30));
    Verification result;
    ASSERT_TRUE(verify_recording(cut, result, error)) << error;
    EXPECT_TRUE(result.passed());
    std::string line = verification_line(cut, result);
    EXPECT_EQ(line.rfind(cut + ": 360 ticks, digest ", 0), 0u) << line;
    EXPECT_NE(line.find("cut short, no recorded digest to compare with"), std::string::npos) << line;

    EXPECT_FALSE(verify_recording(path("missing.sfr"), result, error));
    EXPECT_EQ(error, "cannot open: no such file");
}

// The watch is asked before the first tick and then every so many ticks;
// it stops the playing there, without a verdict.
TEST_F(ReplayFiles, AWatchStopsVerificationBetweenTicks)
{
    const std::string file = write_file("long.sfr.partial", raw::longest_recording(input_fire));
    std::vector<std::uint64_t> looks;
    Verification result;
    std::string error;
    ASSERT_TRUE(verify_recording(file, result, error, [&](std::uint64_t played, std::uint64_t total) {
        EXPECT_EQ(total, std::uint64_t{1} << 32);
        looks.push_back(played);
        return looks.size() < 4;
    })) << error;
    EXPECT_EQ(looks, (std::vector<std::uint64_t>{0, ticks_between_looks, 2 * ticks_between_looks,
                                                 3 * ticks_between_looks}));
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.passed());
    EXPECT_EQ(result.ticks, 3 * ticks_between_looks);
    EXPECT_EQ(result.total_ticks, std::uint64_t{1} << 32);

    // A watch that lets it go on changes nothing.
    PilotGame game(5u, 600);
    const std::string short_file = record("short.sfr", game.inputs, world_digest(game.world));
    looks.clear();
    ASSERT_TRUE(verify_recording(short_file, result, error, [&](std::uint64_t played, std::uint64_t) {
        looks.push_back(played);
        return true;
    })) << error;
    EXPECT_EQ(looks, (std::vector<std::uint64_t>{0, ticks_between_looks, 2 * ticks_between_looks}));
    EXPECT_FALSE(result.stopped);
    EXPECT_EQ(result.ticks, 600u);
    EXPECT_TRUE(result.passed());
    EXPECT_EQ(result.digest, world_digest(game.world));
}

// Compacting any good recording, whatever its blocks: the same header, the
// same ticks, the same digest, in blocks of an hour.
TEST(CompactRecording, KeepsEveryTickOfAnyRecording)
{
    const Bytes game = "0.0.9-old";
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"no ticks", RawRecording{}.header(1, game).trailer(0, 3).bytes},
        {"blocks of any size, across the hour",
         RawRecording{}
             .header(1, game)
             .block(100000, {run(99999, input_fire), run(0, input_left)})
             .block(200000, {run(0, input_left)})
             .block(7, {run(3, 0), run(3, 0), run(0, 0)})
             .trailer(300007, 4)
             .bytes},
        {"runs of the same controls one after another",
         RawRecording{}.header(1, game).block(60, {run(20, input_up), run(20, input_up), run(0, input_up)}).trailer(60, 5).bytes},
        {"hours of blocks of a second", documented_form(random_inputs(3 * max_block_ticks + 5, 300, 14), 60, 6, game)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Recording original, compact;
        std::string error;
        original.bytes.assign(c.bytes.begin(), c.bytes.end());
        ASSERT_TRUE(check_recording(original, false, error)) << error;
        compact.bytes = compact_recording(original);
        ASSERT_TRUE(check_recording(compact, false, error)) << error;
        EXPECT_EQ(compact.game_version(), game);
        EXPECT_EQ(compact.ticks, original.ticks);
        EXPECT_EQ(compact.digest, original.digest);
        EXPECT_EQ(compact.blocks, (original.ticks + max_block_ticks - 1) / max_block_ticks);
        std::vector<InputBits> inputs = played(original);
        EXPECT_TRUE(played(compact) == inputs);
        EXPECT_TRUE(Bytes(compact.bytes.begin(), compact.bytes.end()) ==
                    documented_form(inputs, max_block_ticks, original.digest, game));
    }
}

// tests/data/ holds recordings made by the Linux build and by the Windows
// build under Wine, in blocks of a second as the game wrote them then, and
// the sound test's short one, compact as the game writes them now: each
// plays back, on whichever platform runs this, to the world whose digest it
// ends with, and so does its compact form, tick for tick the same.
TEST(CommittedRecordings, PlayBackToTheirRecordedDigests)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(SHIELDFALL_SOURCE_DIR "/tests/data"))
        if (entry.path().extension() == ".sfr") files.push_back(entry.path());
    ASSERT_GE(files.size(), 2u);
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        Recording recording;
        std::string error;
        ASSERT_TRUE(load_recording(file.string(), recording, error)) << error;
        ASSERT_TRUE(recording.complete);
        GameState world;
        play_recording(world, recording);
        EXPECT_EQ(world_digest(world), recording.digest);

        Recording compact;
        compact.bytes = compact_recording(recording);
        ASSERT_TRUE(check_recording(compact, false, error)) << error;
        // One already compact (the sound test's) compacts to itself.
        if (recording.blocks > compact.blocks) {
            EXPECT_LT(compact.bytes.size(), recording.bytes.size());
        } else {
            EXPECT_TRUE(compact.bytes == recording.bytes);
        }
        EXPECT_TRUE(played(compact) == played(recording));
        GameState compact_world;
        play_recording(compact_world, compact);
        EXPECT_EQ(world_digest(compact_world), recording.digest);
    }
}
