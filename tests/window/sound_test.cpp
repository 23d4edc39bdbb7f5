// The game's sound as a PulseAudio sink hears it: each event of the world, on its side, muted, without a server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "game_harness.h"
#include "replay/recording.h"
#include "sim/input.h"
#include "sound_server.h"
#include "support/sound_check.h"

namespace {

std::vector<float> mid(const Capture& capture)
{
    std::vector<float> m(capture.left.size());
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = capture.left[i] + capture.right[i];
    return m;
}

// The game under test replaying `file` into its own server, recorded whole.
struct HeardGame {
    SoundServer server;
    SoundRecorder recorder{server, artifact_path(".capture.raw")};
    ProcessOutcome outcome;
    Capture capture;

    explicit HeardGame(const std::string& file, std::vector<std::string> more_arguments = {})
    {
        std::vector<std::string> arguments = {"--windowed", "--replay", file};
        arguments.insert(arguments.end(), more_arguments.begin(), more_arguments.end());
        outcome = start_game(source_dir, server.client_env(), game_with(arguments)).wait(exit_timeout);
        capture = recorder.stop();
    }
};

} // namespace

TEST(Sound, EveryEventOfTheWorldIsHeardInOrderOnItsSide)
{
    const std::filesystem::path file = source_dir / "tests/data/sound-test.sfr";
    Recording recording;
    std::string error;
    ASSERT_TRUE(load_recording(file.string(), recording, error)) << error;
    std::string problems;
    std::vector<WorldEvent> events = world_events(recording, problems);
    ASSERT_EQ(problems, "") << "the recording should hold clear sounds only";
    ASSERT_GT(events.size(), 60u);
    ASSERT_GT(std::count_if(events.begin(), events.end(), [](const WorldEvent& e) { return e.side != 0; }), 30);
    HeardGame game(file.string());
    ASSERT_TRUE(game.server.started);
    expect_clean_exit(game.outcome);
    EXPECT_EQ(check_capture(events, game.capture), "");
}

// --mute from the start, and M pressed once the shots are heard: silence.
TEST(Sound, MutedIsSilent)
{
    const std::string firing = held_recording(".firing.sfr", 180, input_fire);
    {
        HeardGame game(firing, {"--mute"});
        expect_clean_exit(game.outcome);
        EXPECT_GT(game.capture.seconds(), 3.0) << "recorded for less than the game played";
        EXPECT_EQ(peak_between(mid(game.capture), capture_rate, 0.0), 0.0f);
    }
    SoundServer server;
    SoundRecorder recorder(server, artifact_path(".capture.raw"));
    ChildProcess game = start_game(source_dir, server.client_env(), game_with({"--windowed", "--replay", firing}));
    // Pressed once a shot has been heard.
    bool heard = false;
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (!heard && game.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        heard = peak_between(mid(recorder.so_far()), capture_rate, 0.0) > 0.0f;
    }
    ASSERT_TRUE(heard) << "no shot heard before M";
    double pressed = recorder.seconds_so_far();
    run_tool({"xdotool", "key", "m"});
    ProcessOutcome outcome = game.wait(exit_timeout);
    expect_clean_exit(outcome);
    Capture capture = recorder.stop();
    EXPECT_GT(peak_between(mid(capture), capture_rate, 0.0, pressed), 0.05f);
    EXPECT_EQ(peak_between(mid(capture), capture_rate, pressed + 0.25), 0.0f) << "sound after M, pressed at " << pressed << " s";
}

// No audio server (and no client that starts one), or only OpenAL Soft's
// device that plays into nothing: one line says there is no sound, and the
// game plays to its end as ever.
TEST(Sound, WithoutADeviceTheGamePlaysOnSilently)
{
    TempFolder nothing("shieldfall-no-pulse-");
    const std::string firing = held_recording(".firing.sfr", 120, input_fire);
    std::vector<EnvChange> only_null_output = sound_client_env(nothing.path);
    only_null_output.push_back({"ALSOFT_DRIVERS", "null"});
    const std::string no_device = "No sound: no audio device could be opened.\n";
    const std::string null_device = "No sound: the only audio device is OpenAL Soft's \"No Output\".\n";
    struct Case {
        const char* what;
        std::vector<EnvChange> env;
        std::vector<std::string> lines; // any one of them
    };
    // Without a server, OpenAL Soft for Windows falls back to its null
    // device, which Linux's leaves out of its defaults.
    const Case cases[] = {
        {"no audio server", sound_client_env(nothing.path), {no_device, null_device}},
        {"only OpenAL Soft's null device", only_null_output, {null_device}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessOutcome outcome =
            start_game(source_dir, c.env, game_with({"--windowed", "--replay", firing})).wait(exit_timeout);
        EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
        bool said = std::any_of(c.lines.begin(), c.lines.end(), [&](const std::string& line) {
            return outcome.err == game_under_test().as_printed(line);
        });
        EXPECT_TRUE(said) << outcome.err;
    }
}

// The server killed while the game plays: the game says so once and plays
// on to the recording's end, as without sound.
TEST(Sound, LosingTheAudioServerChangesOnlyTheSound)
{
    const std::string firing = held_recording(".firing.sfr", 240, input_fire);
    SoundServer server;
    SoundRecorder recorder(server, artifact_path(".capture.raw"));
    ChildProcess game = start_game(source_dir, server.client_env(), game_with({"--windowed", "--replay", firing}));
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (recorder.seconds_so_far() < 1.0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(wait_for_first_frame(game, "playing").width > 0);
    server.kill();
    ProcessOutcome outcome = game.wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
    EXPECT_EQ(outcome.err, game_under_test().as_printed("No sound: the audio device was lost.\n"));
}

// A server that takes the game's connection and never answers: the device
// opens on a thread of its own, so the game plays on and ends on time,
// having said once that there is no sound.
TEST(Sound, AServerThatNeverAnswersHoldsNothing)
{
    const std::string firing = held_recording(".firing.sfr", 420, input_fire);
    SoundServer server(false);
    ASSERT_TRUE(server.started);
    server.freeze();
    ProcessOutcome outcome =
        start_game(source_dir, server.client_env(), game_with({"--windowed", "--replay", firing})).wait(exit_timeout);
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.describe();
    EXPECT_EQ(outcome.err, game_under_test().as_printed("No sound: the audio device did not answer within 5 seconds.\n"));
}
