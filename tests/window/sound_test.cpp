// The game's sound as a PulseAudio sink hears it: each event of the world, on its side, muted, without a server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "audio/tick_sounds.h"
#include "game_harness.h"
#include "replay/cursor.h"
#include "replay/recording.h"
#include "sim/world.h"
#include "sound_server.h"

namespace {

// What the world lets be heard in one tick, found here from its states
// before and after the tick: a new bullet (it has lived one tick), a ship's
// shield or hull lower, a ship gone, the thrust begun.
struct WorldEvent {
    enum Kind { shot, hit, burst, engine } kind;
    int tick;
    int side; // -1 left of the player, 0 at the centre, 1 right
};

const char* kind_name(WorldEvent::Kind kind)
{
    constexpr const char* names[] = {"shot", "hit", "burst", "engine"};
    return names[kind];
}

// Within this many pixels of the centre a sound counts as centred.
constexpr float centred_within = 16.0f;
// Far sounds fade (audio/tick_sounds.h): the test's recording has none in
// between clearly heard and silent.
constexpr float heard_within_past_edge = silent_past_edge / 2;

struct Placed {
    bool heard;
    bool silent;
    int side;
};

Placed placed(FixedPos at, FixedPos player)
{
    float dx = pixels_between(player.x, at.x);
    float dy = pixels_between(player.y, at.y);
    float past_edge = std::max({std::fabs(dx) - screen_centre_x, std::fabs(dy) - screen_centre_y, 0.0f});
    int side = dx < -centred_within ? -1 : dx > centred_within ? 1 : 0;
    return {past_edge <= heard_within_past_edge, past_edge >= silent_past_edge, side};
}

std::vector<WorldEvent> world_events(const std::filesystem::path& file)
{
    Recording recording;
    std::string error;
    EXPECT_TRUE(load_recording(file.string(), recording, error)) << error;
    ReplayCursor cursor(recording);
    GameState world;
    init_world(world);
    std::vector<WorldEvent> events;
    for (int tick = 0; !cursor.done(); ++tick) {
        const GameState before = world;
        world.tick(cursor.next());
        const FixedPos player = world.player.pos;
        auto add = [&](WorldEvent::Kind kind, FixedPos at) {
            Placed place = placed(at, player);
            EXPECT_TRUE(place.heard || place.silent) << "a faint " << kind_name(kind) << " at tick " << tick
                                                     << ": the recording should hold clear sounds only";
            if (place.heard) events.push_back({kind, tick, place.side});
        };
        for (const Bullet& bullet : world.bullets)
            if (bullet.life == 599) add(WorldEvent::shot, player);
        std::size_t kept = 0;
        for (const Ship& was : before.ships) {
            if (kept < world.ships.size() && world.ships[kept].pos == was.pos) {
                const Ship& ship = world.ships[kept++];
                if (ship.shield < was.shield || ship.hull < was.hull) add(WorldEvent::hit, ship.pos);
            } else {
                add(WorldEvent::burst, was.pos);
            }
        }
        bool thrust = (world.player.anim_flags & PlayerShip::anim_thrust) != 0;
        bool thrusting = (before.player.anim_flags & PlayerShip::anim_thrust) != 0;
        if (thrust && !thrusting) add(WorldEvent::engine, player);
    }
    return events;
}

double tick_seconds(int tick)
{
    return tick / 60.0;
}

// Sounds that start within this much of each other make one onset.
constexpr double one_onset_within = 0.03;
// How far an onset may stray from where the last one puts it: the mixing
// period (10 ms), a frame (17 ms: a tick's sounds start after the frame's
// ticks) and the onset's measure (a hop, 2.5 ms), with room for a late frame.
constexpr double onset_tolerance = 0.04;
// The hum is no knock but a tone whose level climbs over a few mixing
// periods: every onset within this long after its first is its own.
constexpr double hum_rise = 0.06;

// Matches the onsets to the events in order, each where the one before
// puts it; says what does not match.
std::string match_in_order(const std::vector<WorldEvent>& events, const std::vector<double>& heard)
{
    std::vector<const WorldEvent*> expected;
    for (const WorldEvent& event : events)
        if (expected.empty() || tick_seconds(event.tick) - tick_seconds(expected.back()->tick) > one_onset_within)
            expected.push_back(&event);
    std::ostringstream problems;
    if (expected.empty() || heard.empty()) {
        problems << expected.size() << " events, " << heard.size() << " onsets";
        return heard.size() == expected.size() ? "" : problems.str();
    }
    double offset = heard[0] - tick_seconds(expected[0]->tick);
    std::size_t h = 0;
    for (const WorldEvent* event : expected) {
        double due = tick_seconds(event->tick) + offset;
        while (h < heard.size() && heard[h] < due - onset_tolerance)
            problems << "an onset at " << heard[h++] << " s with no event\n";
        if (h < heard.size() && heard[h] <= due + onset_tolerance) {
            offset = heard[h] - tick_seconds(event->tick);
            double first = heard[h++];
            if (event->kind == WorldEvent::engine)
                while (h < heard.size() && heard[h] <= first + hum_rise) ++h;
        } else {
            problems << "no onset for the " << kind_name(event->kind) << " of tick " << event->tick << " (due at "
                     << due << " s)\n";
        }
    }
    while (h < heard.size()) problems << "an onset at " << heard[h++] << " s with no event\n";
    return problems.str();
}

std::vector<float> mid(const Capture& capture)
{
    std::vector<float> m(capture.left.size());
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = capture.left[i] + capture.right[i];
    return m;
}

// Only what is off the centre: a centred sound is the same in both channels.
std::vector<float> side(const Capture& capture)
{
    std::vector<float> s(capture.left.size());
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = capture.left[i] - capture.right[i];
    return s;
}

constexpr float mid_floor = 0.01f;
constexpr float side_floor = 0.004f;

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
    std::vector<WorldEvent> events = world_events(file);
    ASSERT_GT(events.size(), 60u);
    HeardGame game(file.string());
    ASSERT_TRUE(game.server.started);
    expect_clean_exit(game.outcome);

    // Everything, shots and the engine included, in the sum of the channels.
    EXPECT_EQ(match_in_order(events, onsets(mid(game.capture), mid_floor)), "");
    // Hits and bursts off the centre, in the difference, each on its side.
    std::vector<WorldEvent> aside;
    for (const WorldEvent& event : events)
        if (event.side != 0) aside.push_back(event);
    ASSERT_GT(aside.size(), 30u);
    std::vector<double> side_onsets = onsets(side(game.capture), side_floor);
    ASSERT_EQ(match_in_order(aside, side_onsets), "");
    for (std::size_t i = 0; i < aside.size(); ++i) {
        double left = energy_between(game.capture.left, side_onsets[i], side_onsets[i] + 0.03);
        double right = energy_between(game.capture.right, side_onsets[i], side_onsets[i] + 0.03);
        EXPECT_GT(aside[i].side < 0 ? left / right : right / left, 1.2)
            << "the " << kind_name(aside[i].kind) << " of tick " << aside[i].tick << " at " << side_onsets[i] << " s";
    }
    // The hum while thrusting, and silence once it has faded.
    auto last = std::find_if(events.rbegin(), events.rend(), [](const WorldEvent& e) { return e.kind == WorldEvent::engine; });
    ASSERT_NE(last, events.rend());
    double hum_start = onsets(mid(game.capture), mid_floor).back();
    EXPECT_GT(peak_between(game.capture.left, hum_start + 0.1, hum_start + 0.3), 0.02f);
    EXPECT_LT(peak_between(game.capture.left, hum_start + 0.7, hum_start + 1.0), 0.001f);
}

// --mute from the start, and M pressed once the shots are heard: silence.
TEST(Sound, MutedIsSilent)
{
    const std::string firing = held_recording(".firing.sfr", 180, input_fire);
    {
        HeardGame game(firing, {"--mute"});
        expect_clean_exit(game.outcome);
        EXPECT_GT(game.capture.seconds(), 3.0) << "recorded for less than the game played";
        EXPECT_EQ(peak_between(mid(game.capture), 0.0), 0.0f);
    }
    SoundServer server;
    SoundRecorder recorder(server, artifact_path(".capture.raw"));
    ChildProcess game = start_game(source_dir, server.client_env(), game_with({"--windowed", "--replay", firing}));
    // Pressed once a shot has been heard.
    bool heard = false;
    auto deadline = std::chrono::steady_clock::now() + start_timeout;
    while (!heard && game.running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        heard = peak_between(mid(recorder.so_far()), 0.0) > 0.0f;
    }
    ASSERT_TRUE(heard) << "no shot heard before M";
    double pressed = recorder.seconds_so_far();
    run_tool({"xdotool", "key", "m"});
    ProcessOutcome outcome = game.wait(exit_timeout);
    expect_clean_exit(outcome);
    Capture capture = recorder.stop();
    EXPECT_GT(peak_between(mid(capture), 0.0, pressed), 0.05f);
    EXPECT_EQ(peak_between(mid(capture), pressed + 0.25), 0.0f) << "sound after M, pressed at " << pressed << " s";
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
