// A tick's sounds from the world around it: which, where and how loud, and nothing allocated.
#include <gtest/gtest.h>

#include <vector>

#include "audio/tick_sounds.h"
#include "support/alloc_counter.h"
#include "support/pilot.h"
#include "support/sim_helpers.h"

namespace {

// A world with the player at the start, facing right, and these ships.
GameState world_with(std::vector<Ship> ships, std::vector<Bullet> bullets = {})
{
    GameState world;
    world.player = player_at_start();
    world.camera = player_start;
    world.ships = std::move(ships);
    world.bullets = std::move(bullets);
    return world;
}

FixedPos beside_player(double dx, double dy = 0.0)
{
    return offset(player_start, units(dx), units(dy));
}

// The sounds of one tick with the input held.
FrameSounds sounds_of_tick(GameState& world, InputBits input = 0)
{
    TickListener listener;
    FrameSounds sounds;
    listener.before(world);
    world.tick(input);
    listener.after(world, sounds);
    return sounds;
}

std::vector<SoundEvent> events(const FrameSounds& sounds)
{
    return {sounds.events.begin(), sounds.events.begin() + sounds.count};
}

constexpr SoundPlace centre{0.0f, 1.0f};

} // namespace

TEST(TickSounds, AShotIsHeardAtTheCentreWhenTheCooldownRestarts)
{
    GameState world = world_with({});
    EXPECT_EQ(events(sounds_of_tick(world, input_fire)), (std::vector<SoundEvent>{{SoundKind::shot, centre}}));
    // Fire held while the cooldown runs: no new bullet, no sound.
    for (int tick = 1; tick < 5; ++tick) EXPECT_EQ(sounds_of_tick(world, input_fire).count, 0) << tick;
    EXPECT_EQ(events(sounds_of_tick(world, input_fire)), (std::vector<SoundEvent>{{SoundKind::shot, centre}}));
}

TEST(TickSounds, HitsAreHeardWhereTheShipIs)
{
    struct Case {
        const char* what;
        Ship ship;
        SoundKind heard;
    };
    const Case cases[] = {
        {"a shield hit to the right", ship_at(beside_player(100), 20, 10), SoundKind::shield_hit},
        {"a hull hit to the left", ship_at(beside_player(-200), 0, 10), SoundKind::hull_hit},
        {"a burst to the right", ship_at(beside_player(160), 0, 1), SoundKind::burst},
    };
    for (const Case& c : cases) {
        GameState world = world_with({c.ship}, {bullet_at(c.ship.pos)});
        float pan = pixels_between(player_start.x, c.ship.pos.x) / screen_centre_x;
        EXPECT_EQ(events(sounds_of_tick(world)), (std::vector<SoundEvent>{{c.heard, {pan, 1.0f}}})) << c.what;
    }
}

// The ship after a removed one is still told apart: its hit is heard
// where it is, after the burst before it.
TEST(TickSounds, ShipsAfterARemovedOneKeepTheirPlaces)
{
    Ship doomed = ship_at(beside_player(-100), 0, 1);
    Ship untouched = ship_at(beside_player(0, -100));
    Ship shielded = ship_at(beside_player(200), 20, 10);
    GameState world = world_with({doomed, untouched, shielded}, {bullet_at(doomed.pos), bullet_at(shielded.pos)});
    EXPECT_EQ(events(sounds_of_tick(world)), (std::vector<SoundEvent>{{SoundKind::burst, {-0.3125f, 1.0f}},
                                                                       {SoundKind::shield_hit, {0.625f, 1.0f}}}));
}

// A hit in the very tick a shield regains a point leaves the shield as it
// was: the flash still tells.
TEST(TickSounds, AShieldHitOnARegainingTickIsHeard)
{
    Ship ship = ship_at(beside_player(50), 5, 10);
    ship.regen_timer = 1;
    GameState world = world_with({ship}, {bullet_at(ship.pos)});
    FrameSounds sounds = sounds_of_tick(world);
    ASSERT_EQ(world.ships[0].shield, 5) << "the fixture no longer regains and loses a point in one tick";
    EXPECT_EQ(events(sounds), (std::vector<SoundEvent>{{SoundKind::shield_hit, {50.0f / 320.0f, 1.0f}}}));
}

TEST(TickSounds, FarSoundsAreQuieterAndThenSilent)
{
    struct Case {
        double dx, dy;
        SoundPlace place;
    };
    const Case cases[] = {
        {319, 0, {319.0f / 320.0f, 1.0f}},  // on the screen: in full
        {0, 239, {0.0f, 1.0f}},
        {320 + 320, 0, {1.0f, 0.25f}},     // half way to silence past the right edge
        {-(320 + 160), 0, {-1.0f, 0.5625f}},
        {0, 240 + 320, {0.0f, 0.25f}},     // below the screen
        {320 + 640, 0, {1.0f, 0.0f}},      // silent from here on
    };
    for (const Case& c : cases) {
        EXPECT_EQ(place_sound(beside_player(c.dx, c.dy), player_start), c.place) << c.dx << ", " << c.dy;
    }
    // A silent event is not kept at all.
    Ship far = ship_at(beside_player(2000), 20, 10);
    GameState world = world_with({far}, {bullet_at(far.pos)});
    EXPECT_EQ(sounds_of_tick(world).count, 0);
}

TEST(TickSounds, TheHumFollowsTheThrust)
{
    GameState world = world_with({});
    EXPECT_TRUE(sounds_of_tick(world, input_up).thrust);
    EXPECT_FALSE(sounds_of_tick(world, input_down).thrust);
    EXPECT_FALSE(sounds_of_tick(world, 0).thrust);
}

// More sounds than a frame holds: the quietest give way to louder ones.
TEST(TickSounds, AFullFrameKeepsTheLoudest)
{
    FrameSounds sounds;
    for (int i = 0; i < FrameSounds::capacity; ++i) sounds.add({SoundKind::burst, {0.0f, 0.5f}});
    sounds.add({SoundKind::shot, centre});
    sounds.add({SoundKind::burst, {0.0f, 0.1f}});
    ASSERT_EQ(sounds.count, FrameSounds::capacity);
    int shots = 0, quiet = 0;
    for (const SoundEvent& event : events(sounds)) {
        shots += event.kind == SoundKind::shot;
        quiet += event.place.gain < 0.5f;
    }
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(quiet, 0);
}

// The pilot's busy game: listening to every tick allocates nothing.
TEST(TickSounds, ListeningAllocatesNothing)
{
    GameState world;
    init_world(world);
    Pilot pilot(1);
    TickListener listener;
    listener.reserve_for(world);
    FrameSounds sounds;
    int heard = 0;
    for (int tick = 0; tick < 3000; ++tick) {
        InputBits input = pilot.next(world);
        std::size_t before = allocation_count();
        listener.before(world);
        std::size_t during = allocation_count() - before;
        world.tick(input);
        before = allocation_count();
        listener.after(world, sounds);
        during += allocation_count() - before;
        ASSERT_EQ(during, 0u) << "tick " << tick;
        heard += sounds.count;
        sounds.clear();
    }
    EXPECT_GT(heard, 100);
}
