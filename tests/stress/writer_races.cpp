// The races of a recording's end run free: another program acts at a random moment while the writer finishes.
// Outside the suite: cmake --build build/test --target shieldfall_stress, then
// build/test/tests/shieldfall_stress --gtest_repeat=10 (docs/testing.md).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <thread>

#include "replay/recording.h"
#include "replay/writer.h"
#include "support/file_entries.h"
#include "support/recording_reads.h"
#include "support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
using files::entry;

// Every finish() here is given this value; the tests judge a recording by its tick count and
// completeness, so none of them compares it.
constexpr std::uint64_t digest = 0x5eed;
// The expected texts below spell this out as "150 ticks, complete", so a change here has to be
// made there too.
constexpr int ticks = 150;

// Seeded once per process, so repeated runs under --gtest_repeat go on drawing new delays instead
// of replaying the same ones. It has no lock: race() draws from it before starting its second
// thread.
std::mt19937& random_engine()
{
    static std::mt19937 engine{std::random_device{}()};
    return engine;
}

// The error_code overload reports failure as false; an exception thrown on the racer's thread
// would end the whole program.
bool move_onto(const std::string& from, const std::string& to)
{
    std::error_code ec;
    std::filesystem::rename(from, to, ec);
    return !ec;
}

// Made only where nothing is, as another careful program makes a file.
bool create_exclusively(const std::string& file, const std::string& bytes)
{
    // The "x" makes fopen fail when the name is taken, so looking and creating are one step and
    // the writer cannot slip in between.
    std::FILE* made = std::fopen(file.c_str(), "wbx");
    if (made == nullptr) return false;
    std::fwrite(bytes.data(), 1, bytes.size(), made);
    std::fclose(made);
    return true;
}

// When the writer was between naming FILE and removing FILE.partial's name:
// the one window where a file moved onto FILE.partial may go in its stead.
struct RemovalWindow {
    Clock::time_point named{};
    // With no removal noted the window stays open to the end of time, so a later racer counts as
    // overlapping it.
    Clock::time_point removed = Clock::time_point::max();

    void note(WriterStep step)
    {
        if (step == WriterStep::compact_named) named = Clock::now();
        if (step == WriterStep::partial_removed) removed = Clock::now();
    }
    // Two closed spans meet when each begins no later than the other ends. With the window at
    // 10..20, a racer at 5..10 overlaps and one at 21..25 does not.
    bool overlaps(Clock::time_point begin, Clock::time_point end) const { return begin <= removed && end >= named; }
};

// The parameter goes into the writer's named_files_only hook, so each race is run in both modes.
class WriterRaces : public testing::TestWithParam<bool> {
protected:
    TempFolder folder{"shieldfall-races-"};
    std::string file;

    // Up to twice the time a whole end takes here, measured once.
    static Clock::duration span;

    void SetUp() override
    {
        ASSERT_FALSE(folder.path.empty());
        file = (folder.path / "game.sfr").string();
        // Needs `file` set, because the measurement records to that name. The first test to run
        // pays for it, and its mode's time then serves both modes.
        if (span == Clock::duration::zero()) span = measured_end();
    }

    std::string path(const std::string& name) const { return (folder.path / name).string(); }

    // Returns an open writer holding 150 ticks, ready for finish(). The hooks are set before
    // open() so that they already apply to it. The step hook keeps a reference to `window`, which
    // must therefore outlive the writer: callers declare it first.
    ReplayWriter started(RemovalWindow& window)
    {
        ReplayWriter writer;
        writer.test_hooks.named_files_only = GetParam();
        writer.test_hooks.at_step = [&window](WriterStep step) { window.note(step); };
        std::string error;
        EXPECT_TRUE(writer.open(file, error)) << error;
        for (int tick = 0; tick < ticks; ++tick) writer.add(tick % 5 == 0 ? input_fire : input_right);
        return writer;
    }

    // The writer's end beside `racer`, which starts after a random delay of
    // up to the time a whole end takes here; the racer's own span is noted.
    void race(ReplayWriter& writer, const std::function<void()>& racer, Clock::time_point& begin,
              Clock::time_point& end)
    {
        std::uniform_int_distribution<long long> delay(0, std::chrono::duration_cast<std::chrono::nanoseconds>(span).count());
        const auto wait = std::chrono::nanoseconds(delay(random_engine()));
        std::atomic<bool> go{false};
        std::thread other([&] {
            // Spinning keeps the thread's start-up time out of the delay, and a sleep would wake
            // too coarsely for so short a span.
            while (!go.load()) {
            }
            const Clock::time_point until = Clock::now() + wait;
            while (Clock::now() < until) {
            }
            // Plain variables suffice for the times and for what the racer sets: the caller reads
            // them only after race() has joined the thread.
            begin = Clock::now();
            racer();
            end = Clock::now();
        });
        std::string error;
        go = true;
        // The result is not checked here; each test judges the end by the files it leaves.
        writer.finish(digest, error);
        other.join();
    }

    Clock::duration measured_end()
    {
        RemovalWindow ignored;
        ReplayWriter writer = started(ignored);
        std::string error;
        const Clock::time_point begin = Clock::now();
        EXPECT_TRUE(writer.finish(digest, error)) << error;
        const Clock::duration took = Clock::now() - begin;
        // Frees the name again, since the test that triggered the measurement opens the same file
        // next.
        std::filesystem::remove(file);
        // Doubled so that some racers also act after the writer is done: an end of 3 ms gives
        // delays from 0 to 6 ms.
        return took * 2;
    }

    // The recording is whole at FILE or beside it.
    void expect_recorded()
    {
        const bool at_file = read_as(file) == "150 ticks, complete";
        EXPECT_TRUE(at_file || read_as(file + ".1") == "150 ticks, complete") << entry(file);
    }
};

// Zero means not measured yet, which is what SetUp() looks for.
Clock::duration WriterRaces::span = Clock::duration::zero();

INSTANTIATE_TEST_SUITE_P(UnnamedOrNamed, WriterRaces, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Named" : "Unnamed"; });

} // namespace

TEST_P(WriterRaces, AFileMovedOntoThePartialFileWhileTheGameFinishes)
{
    files::write(path("mine"), "someone's data");
    RemovalWindow window;
    ReplayWriter writer = started(window);
    Clock::time_point begin, end;
    bool moved = false;
    race(writer, [&] { moved = move_onto(path("mine"), file + ".partial"); }, begin, end);
    expect_recorded();
    // The data is looked for where the rename left it: at the partial name if it succeeded, else
    // still at its old one. Its loss is accepted only if the racer's span touched the removal
    // window.
    const bool kept = entry(moved ? file + ".partial" : path("mine")) == "file: someone's data";
    EXPECT_TRUE(kept || window.overlaps(begin, end)) << "removed outside the window";
    if (!kept) std::cout << "moved inside the window between the look and the removal\n";
}

TEST_P(WriterRaces, FilesPutAtTheCompactingNameAndAtFileWhileTheGameFinishes)
{
    files::write(path("mine"), "someone's data");
    RemovalWindow window;
    ReplayWriter writer = started(window);
    Clock::time_point begin, end;
    bool moved = false, created = false;
    race(writer,
         [&] {
             moved = move_onto(path("mine"), file + ".compacting");
             created = create_exclusively(file, "another file");
         },
         begin, end);
    EXPECT_EQ(entry(moved ? file + ".compacting" : path("mine")), "file: someone's data");
    // Creation succeeds only if the racer reached FILE before the writer named it; the recording
    // must then stand at FILE.1 and the other file stay untouched. Otherwise FILE is the
    // recording.
    if (created) {
        EXPECT_EQ(entry(file), "file: another file");
        EXPECT_EQ(read_as(file + ".1"), "150 ticks, complete");
    } else {
        EXPECT_EQ(read_as(file), "150 ticks, complete");
    }
}

TEST_P(WriterRaces, ALinkMovedOntoTheCompactingNameWhileTheGameFinishes)
{
    files::write(path("victim"), "the victim's data");
    // The relative target still resolves after the move, as both names lie in one folder. Writing
    // through the link would thus change the victim, which the last check would show.
    std::filesystem::create_symlink("victim", path("link"));
    RemovalWindow window;
    ReplayWriter writer = started(window);
    Clock::time_point begin, end;
    bool moved = false;
    // Renaming moves the link itself, not the file it points to.
    race(writer, [&] { moved = move_onto(path("link"), file + ".compacting"); }, begin, end);
    EXPECT_EQ(read_as(file), "150 ticks, complete");
    EXPECT_EQ(entry(moved ? file + ".compacting" : path("link")), "link to victim");
    EXPECT_EQ(entry(path("victim")), "file: the victim's data");
}

TEST_P(WriterRaces, ACopyPutOverThePartialFileWhileTheGameFinishes)
{
    RemovalWindow window;
    ReplayWriter writer = started(window);
    Clock::time_point begin, end;
    std::string copied;
    bool moved = false;
    race(writer,
         [&] {
             // How much the partial file holds depends on the moment, so the bytes read are kept
             // for the comparison below. The noted span covers reading, writing and moving, not
             // the move alone.
             copied = files::contents(file + ".partial");
             files::write(path("copy"), copied);
             moved = move_onto(path("copy"), file + ".partial");
         },
         begin, end);
    EXPECT_EQ(read_as(file), "150 ticks, complete");
    const bool kept = !moved || files::contents(file + ".partial") == copied;
    EXPECT_TRUE(kept || window.overlaps(begin, end)) << "removed outside the window";
}

// Two games started on one name at once, 50 times: one records, the other
// is told that the name is being recorded.
TEST_P(WriterRaces, TwoGamesStartedOnOneNameAtOnce)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Clears the previous attempt's recording so that both writers find the name free; on the
        // first attempt there is nothing to remove.
        std::filesystem::remove(file);
        ReplayWriter first, second;
        first.test_hooks.named_files_only = second.test_hooks.named_files_only = GetParam();
        std::string first_error, second_error;
        bool first_started = false, second_started = false;
        std::atomic<int> ready{0};
        auto start = [&](ReplayWriter& writer, std::string& error, bool& started) {
            // Each thread reports in and spins until both have, so the two open() calls start as
            // close together as possible.
            ++ready;
            while (ready.load() < 2) {
            }
            started = writer.open(file, error);
        };
        std::thread one([&] { start(first, first_error, first_started); });
        std::thread two([&] { start(second, second_error, second_started); });
        one.join();
        two.join();
        // Fails both when two writers got the name and when neither did.
        ASSERT_NE(first_started, second_started) << first_error << " / " << second_error;
        const std::string& told = first_started ? second_error : first_error;
        // Made under its name, a file is locked a moment after it is made:
        // in between it looks like no game's.
        const bool unlocked = GetParam() && (told.find(".partial: exists already (a recording left") != std::string::npos ||
                                             told == file + ".partial: cannot be created: File exists");
        EXPECT_TRUE(told == file + " is being recorded by another game." || unlocked) << told;
        // The winner must still record and finish whole, which shows that the loser's failed
        // open() did not disturb its files.
        ReplayWriter& recording = first_started ? first : second;
        for (int tick = 0; tick < ticks; ++tick) recording.add(0);
        std::string error;
        ASSERT_TRUE(recording.finish(digest, error)) << error;
        EXPECT_EQ(read_as(file), "150 ticks, complete");
    }
}
