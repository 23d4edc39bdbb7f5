// Tests of the world digest: equal worlds alike, every member counts, engines by their outputs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "sim/digest.h"
#include "sim/world.h"

namespace {

// A world with something in every list: a bullet in flight and a burst of
// fragments beside the 24 ships.
GameState busy_world()
{
    // Both init_world and the ticks are deterministic, so each call builds an equal world. A test
    // can therefore call this twice to get two equal worlds that share no storage.
    GameState world;
    init_world(world);
    // The first of these ticks fires, and the cooldown blocks the next two, so holding fire adds a
    // single bullet. Turning and thrusting also move the player's velocity and heading away from
    // their starting values.
    for (int i = 0; i < 3; ++i) world.tick(input_fire | input_right | input_up);
    // The burst is spawned directly, without killing ship 5, so the list of ships keeps its full
    // length. It draws from the world's own engine, which moves that engine on as well.
    world.ships[5].spawn_debris(world.debris, world.rng);
    // A tick without input lets the new fragments age, move and turn once. It also leaves
    // player.anim_flags at 0, since the flags are rebuilt on each tick.
    world.tick(0);
    return world;
}

// Gives the nearest larger float, the smallest change a member can have. A digest that rounded its
// floats or dropped low bits would miss it. From 0 it yields the smallest subnormal, so even a
// resting velocity changes.
float next_up(float v)
{
    return std::nextafter(v, INFINITY);
}

// One edit of a world, made in place. The text in field is there to name the edit when an
// expectation fails.
struct Change {
    const char* field;
    std::function<void(GameState&)> apply;
};

// One change of each member of the world that a tick reads or writes. The
// lists are changed in a middle element.
std::vector<Change> single_changes()
{
    // The explicit auto& return type matters: without it the lambda would return a copy and the
    // edits would be lost. The list must not be empty. With 24 ships it picks index 12, with a
    // single bullet index 0.
    auto mid = [](auto& list) -> auto& { return list[list.size() / 2]; };
    // The edits that use mid capture it by value because they outlive this function. Each edit is
    // chosen to change its member whatever the value was: integers step by one, flags have one bit
    // flipped, and kind wraps so that it stays below debris_kinds. The last entries change the
    // length or the order of a list but no element.
    return {
        {"rng: one output drawn", [](GameState& w) { w.rng.next(); }},
        {"camera.x", [](GameState& w) { ++w.camera.x; }},
        {"camera.y", [](GameState& w) { --w.camera.y; }},
        {"player.pos.x", [](GameState& w) { ++w.player.pos.x; }},
        {"player.pos.y", [](GameState& w) { ++w.player.pos.y; }},
        {"player.vel.x", [](GameState& w) { w.player.vel.x = next_up(w.player.vel.x); }},
        {"player.vel.y", [](GameState& w) { w.player.vel.y = next_up(w.player.vel.y); }},
        {"player.heading.x", [](GameState& w) { w.player.heading.x = next_up(w.player.heading.x); }},
        {"player.heading.y", [](GameState& w) { w.player.heading.y = next_up(w.player.heading.y); }},
        {"player.spin.x", [](GameState& w) { w.player.spin.x = next_up(w.player.spin.x); }},
        {"player.spin.y", [](GameState& w) { w.player.spin.y = next_up(w.player.spin.y); }},
        {"player.fire_cooldown", [](GameState& w) { ++w.player.fire_cooldown; }},
        {"player.anim_flags", [](GameState& w) { w.player.anim_flags ^= 8; }},
        {"ship.pos.x", [=](GameState& w) { ++mid(w.ships).pos.x; }},
        {"ship.pos.y", [=](GameState& w) { ++mid(w.ships).pos.y; }},
        {"ship.vel.x", [=](GameState& w) { mid(w.ships).vel.x = next_up(mid(w.ships).vel.x); }},
        {"ship.vel.y", [=](GameState& w) { mid(w.ships).vel.y = next_up(mid(w.ships).vel.y); }},
        {"ship.heading.x", [=](GameState& w) { mid(w.ships).heading.x = next_up(mid(w.ships).heading.x); }},
        {"ship.heading.y", [=](GameState& w) { mid(w.ships).heading.y = next_up(mid(w.ships).heading.y); }},
        {"ship.spin.x", [=](GameState& w) { mid(w.ships).spin.x = next_up(mid(w.ships).spin.x); }},
        {"ship.spin.y", [=](GameState& w) { mid(w.ships).spin.y = next_up(mid(w.ships).spin.y); }},
        {"ship.hull", [=](GameState& w) { --mid(w.ships).hull; }},
        {"ship.max_hull", [=](GameState& w) { ++mid(w.ships).max_hull; }},
        {"ship.shield", [=](GameState& w) { --mid(w.ships).shield; }},
        {"ship.max_shield", [=](GameState& w) { ++mid(w.ships).max_shield; }},
        {"ship.regen_timer", [=](GameState& w) { ++mid(w.ships).regen_timer; }},
        {"ship.blink_phase", [=](GameState& w) { ++mid(w.ships).blink_phase; }},
        {"ship.flash_timer", [=](GameState& w) { ++mid(w.ships).flash_timer; }},
        {"ship.flash_dir.x", [=](GameState& w) { mid(w.ships).flash_dir.x = next_up(mid(w.ships).flash_dir.x); }},
        {"ship.flash_dir.y", [=](GameState& w) { mid(w.ships).flash_dir.y = next_up(mid(w.ships).flash_dir.y); }},
        {"ship.blink_flags", [=](GameState& w) { mid(w.ships).blink_flags ^= 2; }},
        {"bullet.pos.x", [=](GameState& w) { ++mid(w.bullets).pos.x; }},
        {"bullet.pos.y", [=](GameState& w) { ++mid(w.bullets).pos.y; }},
        {"bullet.vel.x", [=](GameState& w) { mid(w.bullets).vel.x = next_up(mid(w.bullets).vel.x); }},
        {"bullet.vel.y", [=](GameState& w) { mid(w.bullets).vel.y = next_up(mid(w.bullets).vel.y); }},
        {"bullet.heading.x", [=](GameState& w) { mid(w.bullets).heading.x = next_up(mid(w.bullets).heading.x); }},
        {"bullet.heading.y", [=](GameState& w) { mid(w.bullets).heading.y = next_up(mid(w.bullets).heading.y); }},
        {"bullet.life", [=](GameState& w) { ++mid(w.bullets).life; }},
        {"fragment.pos.x", [=](GameState& w) { ++mid(w.debris).pos.x; }},
        {"fragment.pos.y", [=](GameState& w) { ++mid(w.debris).pos.y; }},
        {"fragment.vel.x", [=](GameState& w) { mid(w.debris).vel.x = next_up(mid(w.debris).vel.x); }},
        {"fragment.vel.y", [=](GameState& w) { mid(w.debris).vel.y = next_up(mid(w.debris).vel.y); }},
        {"fragment.heading.x", [=](GameState& w) { mid(w.debris).heading.x = next_up(mid(w.debris).heading.x); }},
        {"fragment.heading.y", [=](GameState& w) { mid(w.debris).heading.y = next_up(mid(w.debris).heading.y); }},
        {"fragment.spin.x", [=](GameState& w) { mid(w.debris).spin.x = next_up(mid(w.debris).spin.x); }},
        {"fragment.spin.y", [=](GameState& w) { mid(w.debris).spin.y = next_up(mid(w.debris).spin.y); }},
        {"fragment.kind", [=](GameState& w) { mid(w.debris).kind = (mid(w.debris).kind + 1) % debris_kinds; }},
        {"fragment.life", [=](GameState& w) { --mid(w.debris).life; }},
        {"ships: one fewer", [](GameState& w) { w.ships.pop_back(); }},
        {"ships: two swapped", [](GameState& w) { std::swap(w.ships[0], w.ships[1]); }},
        {"bullets: one more", [](GameState& w) { w.bullets.push_back(w.bullets.back()); }},
        {"debris: one fewer", [](GameState& w) { w.debris.pop_back(); }},
        {"debris: last fragment moved to the front",
         [](GameState& w) { std::rotate(w.debris.begin(), w.debris.end() - 1, w.debris.end()); }},
    };
}

} // namespace

// The two worlds are built separately, so their vectors lie at different addresses. A digest that
// took in a pointer would differ here.
TEST(WorldDigest, EqualWorldsHashAlike)
{
    GameState a = busy_world();
    GameState b = busy_world();
    ASSERT_EQ(a, b);
    EXPECT_EQ(world_digest(a), world_digest(b));
    // And hashing reads the world without changing it.
    EXPECT_EQ(world_digest(a), world_digest(a));
    EXPECT_EQ(a, b);
}

// Each change is applied to a fresh copy, so changes neither add up nor cancel out, and a failure
// points to one member.
TEST(WorldDigest, ChangesWithAnySingleMember)
{
    const GameState world = busy_world();
    // The bullet changes read the middle and the last element, which an empty list does not have.
    ASSERT_FALSE(world.bullets.empty());
    // Eight is the smallest burst. The fragment changes need a middle element, one to remove and
    // at least two to reorder.
    ASSERT_GE(world.debris.size(), 8u);
    const std::uint64_t digest = world_digest(world);
    for (const Change& change : single_changes()) {
        GameState changed = world;
        change.apply(changed);
        // Guards the test itself: a change that left the world equal, such as swapping two
        // identical ships, would make the digest comparison below meaningless.
        ASSERT_NE(changed, world) << change.field;
        EXPECT_NE(world_digest(changed), digest) << change.field;
    }
}

// 0 and -0 compare equal, yet a tick may tell them apart (1 / v), so the
// digest does.
TEST(WorldDigest, CountsFloatsByTheirBits)
{
    GameState world = busy_world();
    // The ship must be at rest in x, so that writing -0.0f below alters the sign bit and nothing
    // else.
    ASSERT_EQ(world.ships[3].vel.x, 0.0f);
    std::uint64_t digest = world_digest(world);
    world.ships[3].vel.x = -0.0f;
    EXPECT_NE(world_digest(world), digest);
}

// The lazily seeded engine: one whose seeding has been carried all the way
// through holds a different state, yet gives the same outputs.
TEST(WorldDigest, EnginesThatWillGiveTheSameOutputsHashAlike)
{
    GameState lazy;
    init_world(lazy);
    GameState eager = lazy;
    Mt19937& rng = eager.rng;
    // Carries on the seeding recurrence of the Mersenne Twister from the first word not yet
    // filled. Each word is computed from the one before it, so the loop must run upward and needs
    // seeded to be at least 1.
    for (int i = rng.seeded; i < Mt19937::state_size; ++i)
        rng.state[i] = 1812433253u * (rng.state[i - 1] ^ (rng.state[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    // Set after the loop, which takes its starting index from this member.
    rng.seeded = Mt19937::state_size;
    ASSERT_FALSE(eager.rng == lazy.rng) << "the test needs two differently held states";
    EXPECT_EQ(world_digest(eager), world_digest(lazy));

    // The same outputs from then on, whatever the history.
    Mt19937 check = lazy.rng;
    // With a state of 624 words, 2000 draws go through more than three refills, so a wrong word
    // anywhere in the state would show. The draws are compared against a copy, which leaves
    // lazy.rng where it was for the last check.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(eager.rng.next(), check.next());

    // An engine one draw further on is another state.
    lazy.rng.next();
    // A new world is needed for comparison because eager has been drawn 2000 times by now. This
    // one differs from lazy by the single draw above.
    GameState fresh;
    init_world(fresh);
    EXPECT_NE(world_digest(lazy), world_digest(fresh));
}

TEST(WorldDigest, FollowsTheWorldThroughTicks)
{
    GameState world;
    init_world(world);
    std::uint64_t previous = world_digest(world);
    for (int i = 0; i < 100; ++i) {
        // Fire comes on ticks 0, 7, 14 and so on, further apart than the cooldown, so each of them
        // shoots. The ticks between turn the ship. The digest is compared with that of the tick
        // before, not with all earlier ones.
        world.tick(i % 7 == 0 ? input_fire : input_left);
        std::uint64_t now = world_digest(world);
        EXPECT_NE(now, previous) << "tick " << i;
        previous = now;
    }
}
