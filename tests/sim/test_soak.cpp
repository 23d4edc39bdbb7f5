// A long soak of ticks: the world's invariants and its allocations.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "sim/world.h"
#include "support/alloc_counter.h"
#include "support/pilot.h"

namespace {

// The invariants that hold between any two ticks; the first broken one, or "".
const char* broken_invariant(const GameState& world)
{
    for (const Ship& ship : world.ships) {
        if (ship.hull < 1 || ship.hull > ship.max_hull) return "ship hull out of 1..max";
        if (ship.shield < 0 || ship.shield > ship.max_shield) return "ship shield out of 0..max";
        if (ship.blink_phase < 0 || ship.blink_phase >= 180) return "blink phase out of 0..179";
    }
    for (const Bullet& bullet : world.bullets)
        if (bullet.life < 1) return "bullet without life";
    for (const Debris& fragment : world.debris)
        if (fragment.life < 1 || fragment.life > 239) return "fragment life out of 1..239";
    if (world.camera != world.player.pos) return "camera off the player";
    return "";
}

// Counts the allocations of `ticks` ticks flown by the pilot.
std::size_t allocations_over(GameState& world, Pilot& pilot, int ticks)
{
    std::size_t before = allocation_count();
    for (int i = 0; i < ticks; ++i) world.tick(pilot.next(world));
    return allocation_count() - before;
}

} // namespace

TEST(Soak, MillionTicksKeepTheInvariantsAndDestroyEveryShip)
{
    GameState world;
    init_world(world);
    Pilot pilot(20240601u);
    long last_kill = -1;
    std::size_t ships_before = world.ships.size();
    std::size_t most_bullets = 0, most_debris = 0;
    int edge_crossings = 0;
    for (long tick = 0; tick < 1000000; ++tick) {
        FixedPos before = world.player.pos;
        world.tick(pilot.next(world));
        // A step of less than half the range that flips the sign far from 0.
        edge_crossings += (before.x > (1 << 30) && world.player.pos.x < -(1 << 30)) ||
                          (before.x < -(1 << 30) && world.player.pos.x > (1 << 30)) ||
                          (before.y > (1 << 30) && world.player.pos.y < -(1 << 30)) ||
                          (before.y < -(1 << 30) && world.player.pos.y > (1 << 30));
        const char* broken = broken_invariant(world);
        ASSERT_STREQ(broken, "") << "after tick " << tick;
        if (world.ships.size() != ships_before) last_kill = tick;
        ships_before = world.ships.size();
        most_bullets = std::max(most_bullets, world.bullets.size());
        most_debris = std::max(most_debris, world.debris.size());
    }
    EXPECT_TRUE(world.ships.empty()) << world.ships.size() << " ships left";
    EXPECT_LE(most_bullets, 120u);
    EXPECT_GT(most_debris, 0u);
    EXPECT_GT(edge_crossings, 0);
    RecordProperty("last_ship_destroyed_in_tick", std::to_string(last_kill));
    RecordProperty("most_fragments", std::to_string(most_debris));
    RecordProperty("edge_crossings", std::to_string(edge_crossings));

    // The lists have long reached their largest size: a steady tick allocates nothing.
    EXPECT_EQ(allocations_over(world, pilot, 5000), 0u);
}

TEST(Soak, NoAllocationWhileShipsBurstOnceTheListsHoldTheirMaximum)
{
    // At most 120 bullets fly at once, and at most 24 bursts of 32 fragments exist.
    GameState world;
    init_world(world);
    world.bullets.reserve(120);
    world.debris.reserve(24 * 32);
    Pilot pilot(7u);
    EXPECT_EQ(allocations_over(world, pilot, 8000), 0u);
    EXPECT_LT(world.ships.size(), 24u);
}
