// Tests of the writer among other files: names taken before or meanwhile, two games, races forced between its steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/version.h"
#include "replay/recording.h"
#include "replay/writer.h"
#include "support/file_entries.h"
#include "support/recording_reads.h"
#include "support/temp_folder.h"
#include "support/writer_steps.h"

namespace {

using files::entry;
using files::listing;

constexpr std::uint64_t digest = 0x5eed;

// Another program's move of a file onto a name, as `mv -f` or Windows'
// MoveFileEx with MOVEFILE_REPLACE_EXISTING does it; false where the
// system refused (on Windows, onto a file the game holds).
bool move_onto(const std::string& from, const std::string& to)
{
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
}

void add_ticks(ReplayWriter& writer, int ticks)
{
    for (int tick = 0; tick < ticks; ++tick) EXPECT_TRUE(writer.add(tick % 7 == 0 ? input_fire : input_left));
}

// Each test runs twice: with files made unnamed where the system can, and
// with files made under names of their own, as where it cannot (on Windows
// both are the second).
class WriterFiles : public testing::TestWithParam<bool> {
protected:
    TempFolder folder{"shieldfall-writer-"};

    void SetUp() override { ASSERT_FALSE(folder.path.empty()); }

    std::string path(const std::string& name) const { return (folder.path / name).string(); }

    void empty_folder()
    {
        std::filesystem::remove_all(folder.path);
        std::filesystem::create_directory(folder.path);
    }

    ReplayWriter writer() const
    {
        ReplayWriter made;
        made.test_hooks.named_files_only = GetParam();
        return made;
    }

    // At `step` of the end another program moves `from` onto `to`, once;
    // `moved` says whether the system let it.
    static void move_at(ReplayWriter& recording, WriterStep step, const std::string& from, const std::string& to,
                        bool& moved)
    {
        recording.test_hooks.at_step = [=, &moved](WriterStep reached) {
            if (reached == step && !moved) moved = move_onto(from, to);
        };
    }

    // A game recording into `file`, `ticks` ticks into its play.
    ReplayWriter playing(const std::string& file, int ticks) const
    {
        ReplayWriter recording = writer();
        std::string error;
        EXPECT_TRUE(recording.open(file, error)) << error;
        add_ticks(recording, ticks);
        return recording;
    }
};

INSTANTIATE_TEST_SUITE_P(UnnamedOrNamed, WriterFiles, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Named" : "Unnamed"; });


} // namespace

// Whatever is at FILE, FILE.partial or FILE.compacting stays as it was, and
// the one line says which name is taken.
TEST_P(WriterFiles, ARecordingStartsOnlyWhereNothingIs)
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
            ReplayWriter recording = writer();
            std::string error;
            EXPECT_FALSE(recording.open(file, error));
            EXPECT_EQ(error, name.error);
            EXPECT_EQ(listing(folder.path), before);
        }
    }
}

// What a game ended between making FILE and removing FILE.partial leaves:
// the next one says that FILE is complete and the partial file can go.
TEST_P(WriterFiles, AFinishedRecordingBesideItsWholePartialFileIsToldComplete)
{
    const std::string file = path("game.sfr");
    std::string left;
    ReplayWriter first = writer();
    std::string error;
    ASSERT_TRUE(first.open(file, error)) << error;
    add_ticks(first, 150);
    first.test_hooks.at_step = [&](WriterStep step) {
        if (step == WriterStep::compact_named) left = files::contents(file + ".partial");
    };
    ASSERT_TRUE(first.finish(digest, error)) << error;
    files::write(file + ".partial", left);
    const std::vector<std::string> before = listing(folder.path);
    ReplayWriter next = writer();
    EXPECT_FALSE(next.open(file, error));
    EXPECT_EQ(error, file + ": exists already, and a recording replaces no file; it is complete, and " + file +
                         ".partial holds the same recording and can be removed");
    EXPECT_EQ(listing(folder.path), before);
    // Another game's partial file is no part of it.
    files::write(file + ".partial", left.substr(0, left.size() - 1) + "x");
    EXPECT_FALSE(next.open(file, error));
    EXPECT_EQ(error, file + ": exists already, and a recording replaces no file");
}

// A second game on the name, at any moment of the first one's start, is
// told that the name is being recorded; the first one's recording is whole.
TEST_P(WriterFiles, ASecondGameIsToldTheNameIsBeingRecorded)
{
    const std::string file = path("game.sfr");
    const std::string told = file + " is being recorded by another game.";
    std::string error;
    {
        ReplayWriter first = writer();
        ReplayWriter second = writer();
        ASSERT_TRUE(first.open(file, error)) << error;
        add_ticks(first, 90);
        EXPECT_FALSE(second.open(file, error));
        EXPECT_EQ(error, told);
        add_ticks(first, 30);
        ASSERT_TRUE(first.finish(digest, error)) << error;
        EXPECT_EQ(read_as(file), "120 ticks, complete");
    }
    // Both start at once: the first one opens while the second one's file
    // is made but not yet named (made under its name, where files cannot be
    // unnamed, the second one's holds the name already). One of them records.
    empty_folder();
    ReplayWriter first = writer();
    ReplayWriter second = writer();
    std::string first_error;
    bool first_started = false;
    second.test_hooks.at_step = [&](WriterStep step) {
        if (step == WriterStep::partial_made) first_started = first.open(file, first_error);
    };
    const bool second_started = second.open(file, error);
    ASSERT_NE(first_started, second_started) << first_error << " / " << error;
    EXPECT_EQ(first_started ? error : first_error, told);
    ReplayWriter& recording = first_started ? first : second;
    add_ticks(recording, 60);
    ASSERT_TRUE(recording.finish(digest, error)) << error;
    EXPECT_EQ(read_as(file), "60 ticks, complete");
    EXPECT_EQ(listing(folder.path).size(), 1u);
}

// A file that another program moves onto FILE.partial while the game
// finishes is never removed: the game reads back and compacts its own file.
TEST_P(WriterFiles, AFileMovedOntoThePartialFileAtTheEndStays)
{
    const std::string file = path("game.sfr");
    for (WriterStep step : {WriterStep::partial_complete, WriterStep::compact_written, WriterStep::compact_named}) {
        SCOPED_TRACE(step_name(step));
        empty_folder();
        files::write(path("mine"), "someone's data");
        ReplayWriter recording = playing(file, 100);
        std::string error;
        bool moved = false;
        move_at(recording, step, path("mine"), file + ".partial", moved);
        const bool finished = recording.finish(digest, error);
        EXPECT_EQ(read_as(file), "100 ticks, complete");
        if (moved) {
            EXPECT_FALSE(finished);
            EXPECT_EQ(error, file + ".partial: replaced by another file meanwhile, which stays; the recording is "
                                   "complete in " + file);
            EXPECT_EQ(entry(file + ".partial"), "file: someone's data");
        } else {
            EXPECT_TRUE(finished) << error;
            EXPECT_EQ(entry(path("mine")), "file: someone's data");
            EXPECT_EQ(entry(file + ".partial"), "nothing");
        }
    }
}

// What a sync tool or an editor does to the partial file while the game
// runs (a copy put over it): the game's own file is read back and
// compacted whole, and the copy stays.
TEST_P(WriterFiles, ACopyPutOverThePartialFileInPlayLosesNothing)
{
    const std::string file = path("game.sfr");
    ReplayWriter recording = playing(file, 90);
    std::string error;
    files::write(path("copy"), files::contents(file + ".partial"));
    const bool moved = move_onto(path("copy"), file + ".partial");
    add_ticks(recording, 30);
    const bool finished = recording.finish(digest, error);
    EXPECT_EQ(read_as(file), "120 ticks, complete");
    if (moved) {
        EXPECT_FALSE(finished);
        EXPECT_EQ(error, file + ".partial: replaced by another file meanwhile, which stays; the recording is complete in " +
                             file);
        EXPECT_EQ(read_as(file + ".partial"), "60 ticks, cut short");
    } else {
        EXPECT_TRUE(finished) << error;
        EXPECT_EQ(entry(file + ".partial"), "nothing");
        EXPECT_EQ(listing(folder.path).size(), 2u);
    }
}

// While the compact file is written, a user's file is moved onto
// FILE.compacting and another file appears at FILE: both stay, and the
// recording takes the next free name, which the line gives.
TEST_P(WriterFiles, FilesPutAtTheEndsNamesStayAndTheRecordingGoesBeside)
{
    const std::string file = path("game.sfr");
    files::write(path("mine"), "someone's data");
    ReplayWriter recording = playing(file, 100);
    std::string error;
    bool moved = false;
    recording.test_hooks.at_step = [&](WriterStep step) {
        if (step != WriterStep::compact_written || moved) return;
        moved = move_onto(path("mine"), file + ".compacting");
        files::write(file, "another file");
    };
    EXPECT_FALSE(recording.finish(digest, error));
    EXPECT_EQ(error, file + ": taken by another file meanwhile, which stays; the recording is complete in " + file + ".1");
    EXPECT_EQ(read_as(file + ".1"), "100 ticks, complete");
    EXPECT_EQ(entry(file), "file: another file");
    EXPECT_EQ(entry(moved ? file + ".compacting" : path("mine")), "file: someone's data");
    EXPECT_EQ(entry(file + ".partial"), "nothing");
}

// A file or a link put at FILE.compacting before the compact file is named
// never becomes FILE: the recording does, and what was put there stays.
TEST_P(WriterFiles, NothingPutAtTheCompactingNameBecomesTheRecording)
{
    const std::string file = path("game.sfr");
    for (const files::Planted& planted : files::things_at_a_name()) {
        if (std::string(planted.kind) == "a folder" || std::string(planted.kind) == "a FIFO") continue;
        SCOPED_TRACE(planted.kind);
        empty_folder();
        ReplayWriter recording = playing(file, 100);
        std::string error;
        std::string put;
        recording.test_hooks.at_step = [&](WriterStep step) {
            if (step != WriterStep::compact_written || !put.empty()) return;
            planted.make(path("foreign"));
            put = entry(path("foreign"));
            if (!move_onto(path("foreign"), file + ".compacting")) put.clear();
        };
        ASSERT_TRUE(recording.finish(digest, error)) << error;
        EXPECT_EQ(read_as(file), "100 ticks, complete");
        if (!put.empty()) {
            EXPECT_EQ(entry(file + ".compacting"), put);
        }
        EXPECT_EQ(entry(file + ".partial"), "nothing");
    }
}

// The one step that goes by a name on POSIX systems: between the look that
// finds FILE.partial to be the game's and its removal, two system calls
// apart, a file moved onto the name is removed instead. On Windows the game
// deletes its file through its handle, and no one can move a file onto it.
TEST_P(WriterFiles, TheWindowBetweenTheLookAndTheRemoval)
{
    const std::string file = path("game.sfr");
    files::write(path("mine"), "someone's data");
    ReplayWriter recording = playing(file, 100);
    std::string error;
    bool moved = false;
    move_at(recording, WriterStep::partial_checked, path("mine"), file + ".partial", moved);
    ASSERT_TRUE(recording.finish(digest, error)) << error;
    EXPECT_EQ(read_as(file), "100 ticks, complete");
#ifndef _WIN32
    EXPECT_TRUE(moved);
    EXPECT_EQ(listing(folder.path), std::vector<std::string>{"game.sfr = " + entry(file)});
#else
    EXPECT_FALSE(moved);
    EXPECT_EQ(entry(path("mine")), "file: someone's data");
    EXPECT_EQ(entry(file + ".partial"), "nothing");
#endif
}

// What appears at FILE or FILE.compacting while the game runs stays as it
// is; the recording goes to a free name, which the line gives.
TEST_P(WriterFiles, TheEndReplacesNothingThatAppearedMeanwhile)
{
    const std::string file = path("game.sfr");
    for (const std::string& taken : {file, file + ".compacting"}) {
        for (const files::Planted& planted : files::things_at_a_name()) {
            SCOPED_TRACE(taken + ": " + planted.kind);
            empty_folder();
            ReplayWriter recording = playing(file, 100);
            std::string error;
            planted.make(taken);
            const std::string was = entry(taken);
            const bool finished = recording.finish(digest, error);
            EXPECT_EQ(entry(taken), was);
            EXPECT_EQ(entry(file + ".partial"), "nothing");
            if (taken == file) {
                EXPECT_FALSE(finished);
                EXPECT_EQ(error, file + ": taken by another file meanwhile, which stays; the recording is complete in " +
                                     file + ".1");
                EXPECT_EQ(read_as(file + ".1"), "100 ticks, complete");
            } else {
                EXPECT_TRUE(finished) << error;
                EXPECT_EQ(read_as(file), "100 ticks, complete");
            }
        }
    }
}

// A name whose partial or compacting file would be too long for the file
// system is refused before the game, with the system's reason; the longest
// that fits records.
TEST_P(WriterFiles, ANameTooLongForItsCompanionsIsRefusedAtOnce)
{
#ifndef _WIN32
    const long most = pathconf(folder.path.c_str(), _PC_NAME_MAX);
    ASSERT_GT(most, 20);
    const std::size_t longest = static_cast<std::size_t>(most);
    const std::string too_long = std::generic_category().message(ENAMETOOLONG);
#else
    // Windows' calls take 259 characters of a whole path, 255 of a name.
    const std::size_t folder_length = std::filesystem::absolute(folder.path / "").wstring().size();
    const std::size_t longest = std::min<std::size_t>(255, 259 - folder_length);
    const std::string too_long = std::system_category().message(206); // ERROR_FILENAME_EXCED_RANGE
#endif
    const std::size_t partial = std::string(".partial").size();
    const std::size_t compacting = std::string(".compacting").size();
    for (std::size_t length : {longest - compacting, longest - compacting + 1, longest - compacting + 2,
                               longest - compacting + 3, longest - partial + 1, std::size_t{254}}) {
        SCOPED_TRACE(length);
        empty_folder();
        const std::string file = path(std::string(length - 4, 'a') + ".sfr");
        ReplayWriter recording = writer();
        std::string error;
        const bool opened = recording.open(file, error);
        if (length + compacting <= longest) {
            ASSERT_TRUE(opened) << error;
            add_ticks(recording, 70);
            ASSERT_TRUE(recording.finish(digest, error)) << error;
            EXPECT_EQ(read_as(file), "70 ticks, complete");
            continue;
        }
        EXPECT_FALSE(opened);
        const std::string companion = file + (length + partial > longest ? ".partial" : ".compacting");
        EXPECT_EQ(error, companion + ": cannot be created: " + too_long);
        EXPECT_TRUE(listing(folder.path).empty());
    }
}

#ifdef _WIN32
// While the game records, others may read FILE.partial, but no other
// program writes to it, renames it or removes it.
TEST_P(WriterFiles, NoOneElseChangesThePartialFileOnWindows)
{
    const std::string file = path("game.sfr");
    ReplayWriter recording = playing(file, 70);
    std::string error;
    EXPECT_EQ(read_as(file + ".partial"), "60 ticks, cut short");
    EXPECT_FALSE(std::ofstream(file + ".partial", std::ios::binary | std::ios::app).is_open());
    std::error_code ec;
    std::filesystem::rename(file + ".partial", path("moved"), ec);
    EXPECT_TRUE(ec);
    EXPECT_FALSE(std::filesystem::remove(file + ".partial", ec));
    ASSERT_TRUE(recording.finish(digest, error)) << error;
    EXPECT_EQ(read_as(file), "70 ticks, complete");
}
#endif

// A game that could not start removes the file it made for its recording.
TEST_P(WriterFiles, AGameThatNeverStartedLeavesNoFile)
{
    ReplayWriter recording = writer();
    std::string error;
    ASSERT_TRUE(recording.open(path("game.sfr"), error)) << error;
    EXPECT_EQ(read_as(path("game.sfr.partial")), "0 ticks, cut short");
    recording.abandon();
    EXPECT_TRUE(listing(folder.path).empty());
}

#ifndef _WIN32
// Whatever the umask, the game's files let their owner read and write them
// (a umask of 777 left them unreadable); the group and others get what the
// umask leaves them.
TEST_P(WriterFiles, TheFilesLetTheirOwnerReadAndWriteWhateverTheUmask)
{
    struct Case {
        mode_t umask;
        mode_t mode;
    };
    for (const Case& c : {Case{0777, 0600}, Case{077, 0600}, Case{027, 0640}, Case{022, 0644}}) {
        SCOPED_TRACE(c.umask);
        empty_folder();
        const std::string file = path("game.sfr");
        const mode_t before = umask(c.umask);
        ReplayWriter recording = writer();
        std::string error;
        const bool opened = recording.open(file, error);
        struct stat partial {};
        stat((file + ".partial").c_str(), &partial);
        add_ticks(recording, 70);
        const bool finished = opened && recording.finish(digest, error);
        umask(before);
        ASSERT_TRUE(finished) << error;
        EXPECT_EQ(partial.st_mode & 07777, c.mode);
        struct stat finished_file {};
        ASSERT_EQ(stat(file.c_str(), &finished_file), 0);
        EXPECT_EQ(finished_file.st_mode & 07777, c.mode);
        EXPECT_EQ(read_as(file), "70 ticks, complete");
    }
}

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
TEST_P(WriterFiles, AWriteThatFailsIsToldAtOnce)
{
    const std::string file = path("game.sfr");
    const std::string cause = std::generic_category().message(EFBIG);
    const std::size_t header = 8 + 2 + std::string(game_version).size();
    {
        FileSizeLimit limit(header - 1);
        ReplayWriter recording = writer();
        std::string error;
        EXPECT_FALSE(recording.open(file, error));
        EXPECT_EQ(error, file + ".partial: cannot be written: " + cause);
    }
    EXPECT_TRUE(listing(folder.path).empty());

    // Keys held: each block of a second is 4 bytes. The second block fails
    // short of its end, then the file takes no more.
    for (rlim_t room : {header + 4 + 2, header + 4 + 4}) {
        SCOPED_TRACE(room);
        empty_folder();
        FileSizeLimit limit(room);
        ReplayWriter recording = writer();
        std::string error;
        ASSERT_TRUE(recording.open(file, error)) << error;
        int failed_at = 0;
        for (int tick = 1; tick <= 300; ++tick)
            if (!recording.add(input_fire)) {
                EXPECT_EQ(failed_at, 0) << "told again at tick " << tick;
                failed_at = tick;
            }
        const bool later = room == header + 8;
        EXPECT_EQ(failed_at, later ? 180 : 120);
        EXPECT_EQ(recording.failure, file + ".partial: cannot be written: " + cause + "; it keeps the game's first " +
                                         (later ? "120 ticks (2.0 s)" : "60 ticks (1.0 s)") +
                                         ", the rest is not recorded");
        EXPECT_FALSE(recording.finish(digest, error));
        EXPECT_EQ(error, "");
        EXPECT_EQ(read_as(file + ".partial"), later ? "120 ticks, cut short" : "60 ticks, cut short");
        EXPECT_EQ(entry(file), "nothing");
    }

    // The last block and the trailer fail at the end: finish() tells it.
    empty_folder();
    FileSizeLimit limit(header + 8);
    ReplayWriter recording = writer();
    std::string error;
    ASSERT_TRUE(recording.open(file, error)) << error;
    for (int tick = 0; tick < 150; ++tick) EXPECT_TRUE(recording.add(0));
    EXPECT_FALSE(recording.finish(digest, error));
    EXPECT_EQ(error, file + ".partial: cannot be written: " + cause +
                         "; it keeps the game's first 120 ticks (2.0 s), the rest is not recorded");
    EXPECT_EQ(read_as(file + ".partial"), "120 ticks, cut short");
}
#endif
