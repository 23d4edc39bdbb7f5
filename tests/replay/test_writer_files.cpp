// Tests of the writer among other files: names taken before or meanwhile, two games, failures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include "base/version.h"
#include "replay/recording.h"
#include "replay/writer.h"
#include "support/file_entries.h"
#include "support/temp_folder.h"

namespace {

using files::entry;
using files::listing;

constexpr std::uint64_t digest = 0x5eed;

class WriterFiles : public testing::Test {
protected:
    TempFolder folder{"shieldfall-writer-"};

    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }

    std::string path(const std::string& name) const { return (folder.path / name).string(); }

    void empty_folder()
    {
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directory(folder.path);
    }
};

// The recording at `file`: its ticks and whether it is complete, or its error.
std::string read_as(const std::string& file)
{
    Recording recording;
    std::string error;
    if (!load_recording(file, recording, error)) return error;
    return std::to_string(recording.ticks) + (recording.complete ? " ticks, complete" : " ticks, cut short");
}

void add_ticks(ReplayWriter& writer, int ticks)
{
    for (int tick = 0; tick < ticks; ++tick) EXPECT_TRUE(writer.add(tick % 7 == 0 ? input_fire : input_left));
}

} // namespace

// Whatever is at FILE, FILE.partial or FILE.compacting stays as it was, and
// the one line says which name is taken.
TEST_F(WriterFiles, ARecordingStartsOnlyWhereNothingIs)
{
    const std::string file = path("game.sfr");
    struct Name {
        std::string taken;
        std::string error;
    };
    const Name names[] = {
        {file, file + ": exists already, and a recording replaces no file"},
        {file + ".partial", file + ".partial: exists already (a recording left by a game that did not end? --replay "
                                   "and --verify take it as it is); move it away to record " + file},
        {file + ".compacting", file + ".compacting: exists already; move it away to record " + file},
    };
    for (const Name& name : names) {
        for (const files::Planted& planted : files::things_at_a_name()) {
            SCOPED_TRACE(name.taken + ": " + planted.kind);
            empty_folder();
            planted.make(name.taken);
            const std::vector<std::string> before = listing(folder.path);
            ReplayWriter writer;
            std::string error;
            EXPECT_FALSE(writer.open(file, error));
            EXPECT_EQ(error, name.error);
            EXPECT_EQ(listing(folder.path), before);
        }
    }
}

// Another game recording under the same name is refused at its start; the
// first one's recording is whole at its end.
TEST_F(WriterFiles, TwoGamesCannotRecordUnderOneName)
{
    const std::string file = path("game.sfr");
    ReplayWriter first, second;
    std::string error;
    ASSERT_TRUE(first.open(file, error)) << error;
    add_ticks(first, 90);
    EXPECT_FALSE(second.open(file, error));
    EXPECT_EQ(error.rfind(file + ".partial: exists already", 0), 0u) << error;
    add_ticks(first, 30);
    ASSERT_TRUE(first.finish(digest, error)) << error;
    EXPECT_EQ(read_as(file), "120 ticks, complete");
    EXPECT_FALSE(second.open(file, error));
    EXPECT_EQ(error, file + ": exists already, and a recording replaces no file");
}

// What appears at FILE or FILE.compacting while the game runs stays as it
// is; the recording stays whole in FILE.partial, which the line names.
TEST_F(WriterFiles, TheEndReplacesNothingThatAppearedMeanwhile)
{
    const std::string file = path("game.sfr");
    const std::string kept = "; the recording stays in " + file + ".partial";
    struct Name {
        std::string taken;
        std::string error_begins;
    };
    const Name names[] = {
        {file, file + ".compacting: cannot be renamed to " + file + ": "},
        {file + ".compacting", file + ".compacting: cannot be created: "},
    };
    for (const Name& name : names) {
        for (const files::Planted& planted : files::things_at_a_name()) {
            SCOPED_TRACE(name.taken + ": " + planted.kind);
            empty_folder();
            ReplayWriter writer;
            std::string error;
            ASSERT_TRUE(writer.open(file, error)) << error;
            add_ticks(writer, 100);
            planted.make(name.taken);
            const std::string was = entry(name.taken);
            EXPECT_FALSE(writer.finish(digest, error));
            EXPECT_EQ(error.rfind(name.error_begins, 0), 0u) << error;
            EXPECT_TRUE(error.ends_with(kept)) << error;
            EXPECT_EQ(entry(name.taken), was);
            EXPECT_EQ(read_as(file + ".partial"), "100 ticks, complete");
            if (name.taken != file + ".compacting") {
                EXPECT_EQ(entry(file + ".compacting"), "nothing");
            }
        }
    }
}

#ifdef _WIN32
// While the game records, others may read FILE.partial, but no other
// program writes to it, renames it or removes it.
TEST_F(WriterFiles, NoOneElseChangesThePartialFileOnWindows)
{
    const std::string file = path("game.sfr");
    ReplayWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(file, error)) << error;
    add_ticks(writer, 70);
    EXPECT_EQ(read_as(file + ".partial"), "60 ticks, cut short");
    EXPECT_FALSE(std::ofstream(file + ".partial", std::ios::binary | std::ios::app).is_open());
    std::error_code ec;
    std::filesystem::rename(file + ".partial", path("moved"), ec);
    EXPECT_TRUE(ec);
    EXPECT_FALSE(std::filesystem::remove(file + ".partial", ec));
    ASSERT_TRUE(writer.finish(digest, error)) << error;
    EXPECT_EQ(read_as(file), "70 ticks, complete");
}
#endif

// A game that could not start removes the file it made for its recording.
TEST_F(WriterFiles, AGameThatNeverStartedLeavesNoFile)
{
    ReplayWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(path("game.sfr"), error)) << error;
    EXPECT_EQ(read_as(path("game.sfr.partial")), "0 ticks, cut short");
    writer.abandon();
    EXPECT_TRUE(listing(folder.path).empty());
}

#ifndef _WIN32
namespace {

// The file size limit of the process, with SIGXFSZ ignored so that a write
// past it fails (EFBIG) as a write to a full disk does; both as they were
// afterwards.
struct FileSizeLimit {
    rlimit before{};
    struct sigaction action_before {};

    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &action_before);
        rlimit limit{bytes, before.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &before);
        sigaction(SIGXFSZ, &action_before, nullptr);
    }
};

} // namespace

// A write that fails is told on the tick it fails, once: the file keeps
// the blocks before it and takes nothing after, and the end says nothing
// more. A file that cannot take even the header is not left behind.
TEST_F(WriterFiles, AWriteThatFailsIsToldAtOnce)
{
    const std::string file = path("game.sfr");
    const std::string cause = std::generic_category().message(EFBIG);
    const std::size_t header = 8 + 2 + std::string(game_version).size();
    {
        FileSizeLimit limit(header - 1);
        ReplayWriter writer;
        std::string error;
        EXPECT_FALSE(writer.open(file, error));
        EXPECT_EQ(error, file + ".partial: cannot be written: " + cause);
    }
    EXPECT_TRUE(listing(folder.path).empty());

    // Keys held: each block of a second is 4 bytes. The second block fails
    // short of its end, then the file takes no more.
    for (rlim_t room : {header + 4 + 2, header + 4 + 4}) {
        SCOPED_TRACE(room);
        empty_folder();
        FileSizeLimit limit(room);
        ReplayWriter writer;
        std::string error;
        ASSERT_TRUE(writer.open(file, error)) << error;
        int failed_at = 0;
        for (int tick = 1; tick <= 300; ++tick)
            if (!writer.add(input_fire)) {
                EXPECT_EQ(failed_at, 0) << "told again at tick " << tick;
                failed_at = tick;
            }
        const bool later = room == header + 8;
        EXPECT_EQ(failed_at, later ? 180 : 120);
        EXPECT_EQ(writer.failure, file + ".partial: cannot be written: " + cause + "; it keeps the game's first " +
                                      (later ? "120 ticks (2.0 s)" : "60 ticks (1.0 s)") +
                                      ", the rest is not recorded");
        EXPECT_FALSE(writer.finish(digest, error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(read_as(file + ".partial"), later ? "120 ticks, cut short" : "60 ticks, cut short");
        EXPECT_EQ(entry(file), "nothing");
    }

    // The last block and the trailer fail at the end: finish() tells it.
    empty_folder();
    FileSizeLimit limit(header + 8);
    ReplayWriter writer;
    std::string error;
    ASSERT_TRUE(writer.open(file, error)) << error;
    for (int tick = 0; tick < 150; ++tick) EXPECT_TRUE(writer.add(0));
    EXPECT_FALSE(writer.finish(digest, error));
    EXPECT_EQ(error, file + ".partial: cannot be written: " + cause +
                         "; it keeps the game's first 120 ticks (2.0 s), the rest is not recorded");
    EXPECT_EQ(read_as(file + ".partial"), "120 ticks, cut short");
}
#endif
