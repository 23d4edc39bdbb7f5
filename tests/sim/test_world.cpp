// Tests of the world's set-up and the order of its tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "sim/world.h"
#include "support/pilot.h"
#include "support/sim_helpers.h"

namespace {

// A world after init_world with its ship list replaced by the given ships.
GameState world_with(std::vector<Ship> ships)
{
    GameState world;
    init_world(world);
    world.ships = std::move(ships);
    return world;
}

// The fragments a tick leaves from bursting `dead` ships in the given order,
// drawn from a copy of the world's engine and moved once.
std::vector<Debris> bursts_after_one_tick(const std::vector<Ship>& dead, Mt19937 rng)
{
    std::vector<Debris> debris;
    for (const Ship& ship : dead) ship.spawn_debris(debris, rng);
    for (Debris& fragment : debris) fragment.update();
    return debris;
}

} // namespace

// ---- Set-up ----

TEST(InitWorld, PlacesThePlayerAndTwentyFourShips)
{
    GameState world;
    EXPECT_EQ(world.rng, Mt19937(1235u)) << "a world is made with the one seed of every game";
    init_world(world);
    EXPECT_EQ(world.ships.size(), 24u);
    EXPECT_TRUE(world.bullets.empty());
    EXPECT_TRUE(world.debris.empty());
    EXPECT_EQ(world.player.pos, player_start);
    EXPECT_EQ(world.player.heading, (Vec2{1.0f, 0.0f}));
    EXPECT_EQ(world.player.vel, (Vec2{0.0f, 0.0f}));
    EXPECT_EQ(world.player.spin, (Vec2{1.0f, 0.0f}));
    EXPECT_EQ(world.player.fire_cooldown, 0);
    EXPECT_EQ(world.player.anim_flags, 0u);
    for (const Ship& ship : world.ships) {
        EXPECT_EQ(ship.pos.x % 256, 0);
        EXPECT_EQ(ship.pos.y % 256, 0);
        EXPECT_GE(ship.pos.x / 256, -640);
        EXPECT_LT(ship.pos.x / 256, 1920 - 640);
        EXPECT_GE(ship.pos.y / 256, -480);
        EXPECT_LT(ship.pos.y / 256, 1440 - 480);
        EXPECT_EQ(ship.hull, 10);
        EXPECT_EQ(ship.shield, 20);
        EXPECT_EQ(ship.regen_timer, -1);
        EXPECT_EQ(ship.vel, (Vec2{0.0f, 0.0f}));
    }
}

TEST(InitWorld, TwoRunsAreEqual)
{
    GameState a, b;
    init_world(a);
    init_world(b);
    EXPECT_EQ(a, b);
}

// A world that has been played (engine drawn from, bullets and debris in
// flight, the player moved) starts the same game again.
TEST(InitWorld, StartsTheSameGameWhateverTheWorldHeld)
{
    GameState fresh;
    init_world(fresh);
    GameState played = fresh;
    played.ships[2].hull = 0;
    for (int t = 0; t < 40; ++t) played.tick(input_fire | input_up | input_left);
    ASSERT_FALSE(played.bullets.empty());
    ASSERT_FALSE(played.debris.empty());
    init_world(played);
    EXPECT_EQ(played, fresh);
}

TEST(InitWorld, DrawsEachShipsSetUpThenItsYThenItsX)
{
    GameState world;
    init_world(world);

    Mt19937 rng(1235u);
    ASSERT_EQ(world.ships.size(), 24u);
    for (std::size_t i = 0; i < 24; ++i) {
        SCOPED_TRACE(testing::Message() << "ship " << i);
        float a = random_float(rng) * 6.2831855f;
        float w = random_float(rng) * 0.037699115f - 0.018849557f;
        auto blink = static_cast<std::int32_t>(random_int(rng, 180));
        auto y = static_cast<std::int32_t>(random_int(rng, 1440)) - 480;
        auto x = static_cast<std::int32_t>(random_int(rng, 1920)) - 640;
        const Ship& ship = world.ships[i];
        EXPECT_TRUE(same_bits(ship.heading, {cosine(a), sine(a)}));
        EXPECT_TRUE(same_bits(ship.spin, {cosine(w), sine(w)}));
        EXPECT_EQ(ship.blink_phase, blink);
        EXPECT_EQ(ship.pos, (FixedPos{x * 256, y * 256}));
    }
    EXPECT_EQ(world.rng, rng);
}

// ---- The order of the tick ----

TEST(Tick, ControlBitsReachThePlayer)
{
    EXPECT_EQ(input_left, 1u);
    EXPECT_EQ(input_right, 2u);
    EXPECT_EQ(input_up, 4u);
    EXPECT_EQ(input_down, 8u);
    EXPECT_EQ(input_fire, 16u);

    struct Case {
        InputBits input;
        std::size_t bullets;
        bool heading_kept;
    };
    const Case cases[] = {
        {0, 0, true},
        {input_left | input_right, 0, true},
        {input_fire, 1, true},
        {input_right, 0, false},
    };
    for (const Case& c : cases) {
        GameState world = world_with({});
        world.player.heading = {0.6f, 0.8f};
        world.tick(c.input);
        EXPECT_EQ(world.bullets.size(), c.bullets) << "input " << c.input;
        EXPECT_EQ(same_bits(world.player.heading, {0.6f, 0.8f}), c.heading_kept)
            << "input " << c.input;
        EXPECT_EQ(world.player.pos, player_start);
    }
}

TEST(Tick, CameraFollowsThePlayerFromTheFirstTick)
{
    GameState world;
    init_world(world);
    // Before any tick the camera shows the player's start.
    EXPECT_EQ(world.camera, player_start);
    world.tick(0);
    EXPECT_EQ(world.camera, player_start);
    for (int i = 0; i < 30; ++i) {
        world.tick(input_up | input_right);
        ASSERT_EQ(world.camera, world.player.pos);
    }
    EXPECT_NE(world.camera, player_start);
}

TEST(Tick, BulletFiredInATickMovesOnceAndCanHitInThatTick)
{
    // The bullet leaves at the player's position at 4 px a tick; a shielded
    // ship is hit along the heading up to 22.5 px from the bullet's centre.
    struct Case {
        std::int32_t ship_dx;
        bool hit_in_first_tick;
    };
    const Case cases[] = {
        {units(4.0 + 22.5), true},
        {units(4.0 + 22.5) + 1, false},
        {units(22.5) + 1, true},  // out of reach before the move, in reach after it
    };
    for (const Case& c : cases) {
        GameState world = world_with({ship_at(offset(player_start, c.ship_dx, 0))});
        world.tick(input_fire);
        EXPECT_EQ(world.ships[0].shield, c.hit_in_first_tick ? 19 : 20) << c.ship_dx;
        EXPECT_EQ(world.bullets.size(), c.hit_in_first_tick ? 0u : 1u) << c.ship_dx;
        if (!c.hit_in_first_tick) {
            EXPECT_EQ(world.bullets[0].pos, offset(player_start, units(4.0), 0));
            world.tick(0);
            EXPECT_EQ(world.ships[0].shield, 19) << c.ship_dx;
        }
    }
}

TEST(Tick, HitsMeetTheShipsAfterTheirUpdate)
{
    // Shield 0 about to regain a point: after its update the ship has radius
    // 16, so a bullet 12 px beyond the box's end hits and the shield takes it.
    Ship ship = ship_at(offset(player_start, units(4.0 + 6.5 + 12.0), 0), 0, 10);
    ship.regen_timer = 1;
    GameState world = world_with({ship});
    world.tick(input_fire);
    ASSERT_EQ(world.ships.size(), 1u);
    const Ship& hit = world.ships[0];
    EXPECT_TRUE(world.bullets.empty());
    EXPECT_EQ(hit.shield, 0);
    EXPECT_EQ(hit.hull, 10);
    EXPECT_EQ(hit.regen_timer, 120);
    // The flash set by the hit has not been counted down by this tick's update.
    EXPECT_EQ(hit.flash_timer, 2);
}

TEST(Tick, DestroyedShipIsGoneWithItsBurstMovedOnce)
{
    const FixedPos at = offset(player_start, units(10.0), 0);
    Ship dying = ship_at(at, 0, 1);
    Ship other = ship_at(offset(player_start, 0, units(-300.0)));
    GameState world = world_with({dying, other});
    Mt19937 engine_before = world.rng;

    world.tick(input_fire);
    ASSERT_EQ(world.ships.size(), 1u);
    EXPECT_EQ(world.ships[0].pos, other.pos);
    ASSERT_GE(world.debris.size(), 8u);
    ASSERT_LE(world.debris.size(), 32u);
    for (const Debris& fragment : world.debris) {
        EXPECT_EQ(fragment.life, 239);
        EXPECT_EQ(fragment.pos, move_step(at, fragment.vel));
    }
    EXPECT_EQ(world.debris, bursts_after_one_tick({dying}, engine_before));
}

TEST(Tick, TwoShipsDestroyedInOneTickBurstInListOrder)
{
    const FixedPos a = offset(player_start, units(200.0), units(100.0));
    const FixedPos b = offset(player_start, units(-200.0), units(50.0));
    Ship first = ship_at(a, 0, 1);
    Ship second = ship_at(b, 0, 1);
    Ship survivor = ship_at(offset(player_start, 0, units(400.0)));
    GameState world = world_with({first, survivor, second});
    // The bullet on the later ship comes first in the bullet list.
    world.bullets = {bullet_at(b), bullet_at(a)};
    Mt19937 engine_before = world.rng;

    world.tick(0);
    EXPECT_EQ(world.ships.size(), 1u);
    EXPECT_TRUE(world.bullets.empty());
    std::vector<Debris> expected = bursts_after_one_tick({first, second}, engine_before);
    EXPECT_EQ(world.debris, expected);
    EXPECT_EQ(world.debris.front().pos, move_step(a, world.debris.front().vel));
    EXPECT_EQ(world.debris.back().pos, move_step(b, world.debris.back().vel));
}

TEST(Tick, SpentFragmentsLeaveInTheTickTheyReachZero)
{
    GameState world = world_with({ship_at(offset(player_start, units(10.0), 0), 0, 1)});
    world.tick(input_fire);
    ASSERT_FALSE(world.debris.empty());
    for (int tick = 1; tick < 239; ++tick) {
        world.tick(0);
        ASSERT_EQ(world.debris.front().life, 239 - tick);
    }
    world.tick(0);
    EXPECT_TRUE(world.debris.empty());
}

TEST(Tick, RunsOnWithoutShipsAndBulletsOnlyExpire)
{
    GameState world = world_with({});
    for (int tick = 0; tick < 1500; ++tick) {
        world.tick(input_fire | (tick % 7 == 0 ? input_left : 0));
        ASSERT_LE(world.bullets.size(), 120u);
        for (const Bullet& bullet : world.bullets) ASSERT_GE(bullet.life, 1);
    }
    EXPECT_GE(world.bullets.size(), 119u);
    for (int tick = 0; tick < 600; ++tick) world.tick(0);
    EXPECT_TRUE(world.bullets.empty());
    EXPECT_TRUE(world.ships.empty());
}

// ---- Determinism ----

TEST(Determinism, SameKeysGiveTheSameWorld)
{
    GameState a, b;
    init_world(a);
    init_world(b);
    Pilot pilot(2024u);
    std::size_t most_debris = 0;
    for (int tick = 0; tick < 10000; ++tick) {
        InputBits input = pilot.next(a);
        a.tick(input);
        b.tick(input);
        most_debris = std::max(most_debris, a.debris.size());
        if (tick % 1000 == 999) {
            ASSERT_EQ(a, b) << "tick " << tick;
        }
    }
    EXPECT_EQ(a, b);
    // The run covered hits, bursts and the engine's draws for them.
    EXPECT_LT(a.ships.size(), 24u);
    EXPECT_GT(most_debris, 0u);
}
