// Tests of the player's ship, the enemy ships, bullets, hits and debris.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "sim/entities.h"
#include "sim/world.h"
#include "support/sim_helpers.h"

// ---- Player ship ----

TEST(PlayerShip, FireHeldShootsEveryFifthTick)
{
    PlayerShip player = player_at_start();
    std::vector<Bullet> bullets;
    // Ticks 0 to 20 contain the shots at 0, 5, 10, 15 and 20, which makes the five bullets counted
    // at the end.
    for (int tick = 0; tick < 21; ++tick) {
        std::size_t before = bullets.size();
        player.update(input_fire, bullets);
        bool fired = bullets.size() == before + 1;
        EXPECT_EQ(fired, tick % 5 == 0) << "tick " << tick;
        // The cooldown reads 4, 3, 2, 1, 0 after the firing tick and the four that follow.
        EXPECT_EQ(player.fire_cooldown, 4 - tick % 5) << "tick " << tick;
    }
    EXPECT_EQ(bullets.size(), 5u);
}

// The cooldown is tested before it is counted down. With a cooldown of 1 the tick ends at 0 yet
// does not fire, and the shot has to wait for the next tick.
TEST(PlayerShip, NoShotWhileTheCooldownRuns)
{
    for (std::int32_t cooldown : {1, 2, 3, 4, 5}) {
        PlayerShip player = player_at_start();
        player.fire_cooldown = cooldown;
        std::vector<Bullet> bullets;
        player.update(input_fire, bullets);
        EXPECT_TRUE(bullets.empty()) << "cooldown " << cooldown;
        EXPECT_EQ(player.fire_cooldown, cooldown - 1);
    }
}

// Each row starts from a new ship at rest that faces along +x, so a row shows the effect of one
// tick and its keys alone.
TEST(PlayerShip, ControlsFromRest)
{
    // dx is the move in 1/256 px. There is no dy because no row may move the ship vertically, not
    // even the rows that turn it.
    struct Case {
        InputBits input;
        std::uint32_t anim_flags;
        Vec2 vel;
        std::int32_t dx;
    };
    const Case cases[] = {
        {0, 0, {0.0f, 0.0f}, 0},
        // 0.05 * 256 = 12.8, truncated.
        {input_up, PlayerShip::anim_thrust, {0.05f, 0.0f}, 12},
        // Up takes precedence over down.
        {input_up | input_down, PlayerShip::anim_thrust, {0.05f, 0.0f}, 12},
        // Braking at rest moves nothing but shows the overlay.
        {input_down, PlayerShip::anim_brake, {0.0f, 0.0f}, 0},
        // Thrust uses the heading from before the turn.
        {input_up | input_right, PlayerShip::anim_thrust, {0.05f, 0.0f}, 12},
        {input_up | input_left, PlayerShip::anim_thrust, {0.05f, 0.0f}, 12},
    };
    for (const Case& c : cases) {
        PlayerShip player = player_at_start();
        std::vector<Bullet> bullets;
        player.update(c.input, bullets);
        EXPECT_EQ(player.anim_flags, c.anim_flags) << "input " << c.input;
        EXPECT_EQ(player.vel, c.vel) << "input " << c.input;
        EXPECT_EQ(player.pos, offset(player_start, c.dx, 0)) << "input " << c.input;
        EXPECT_TRUE(bullets.empty());
    }
    // The checks above use the names and would still pass if the bits were renumbered, so the
    // values themselves are pinned here.
    EXPECT_EQ(PlayerShip::anim_thrust, 1u);
    EXPECT_EQ(PlayerShip::anim_brake, 8u);
}

// The flags are rebuilt on each tick, not collected: thrust is gone after a tick without keys, and
// the brake tick shows its own bit alone.
TEST(PlayerShip, AnimFlagsDescribeOnlyTheLatestTick)
{
    PlayerShip player = player_at_start();
    std::vector<Bullet> bullets;
    player.update(input_up, bullets);
    player.update(0, bullets);
    EXPECT_EQ(player.anim_flags, 0u);
    player.update(input_down, bullets);
    EXPECT_EQ(player.anim_flags, PlayerShip::anim_brake);
}

// Pressing both turn keys has to act like pressing neither. Fifty ticks would let even a tiny
// rounding error per tick build up, and comparing bits rather than values leaves no tolerance for
// it.
TEST(PlayerShip, BothOrNoTurnKeysKeepTheHeadingBitForBit)
{
    for (InputBits keys : {input_left | input_right, InputBits{0}}) {
        // All three headings have length 1 (0.28 and 0.96 give 0.0784 + 0.9216). The two slanted
        // ones would expose a needless rotation or renormalisation that an axis-aligned heading
        // could hide.
        for (Vec2 heading : {Vec2{1.0f, 0.0f}, Vec2{0.6f, -0.8f}, Vec2{-0.28f, 0.96f}}) {
            PlayerShip player = player_at_start();
            std::vector<Bullet> bullets;
            // A turning tick first, so the spin it chose must be replaced.
            player.update(input_right, bullets);
            // Set after the turning tick, which has already rotated the heading. What remains of
            // that tick is its spin.
            player.heading = heading;
            for (int i = 0; i < 50; ++i) player.update(keys, bullets);
            EXPECT_TRUE(same_bits(player.heading, heading)) << keys << ": " << heading.x << ", " << heading.y;
            EXPECT_EQ(player.spin, no_spin);
        }
    }
}

// The heading is rotated step by step in float, so up to 120 roundings add up. The tolerance of
// 1e-4 allows for them, while an error in the step would grow with the ticks: 60 ticks have to
// make a half turn and 120 a full one.
TEST(PlayerShip, TurnsThreeDegreesATick)
{
    struct Case {
        InputBits input;
        int ticks;
        double degrees;  // on the screen, y down: positive is clockwise
    };
    const Case cases[] = {
        {input_right, 1, 3.0},
        {input_left, 1, -3.0},
        {input_right, 60, 180.0},
        {input_left, 30, -90.0},
        {input_right, 120, 360.0},
    };
    for (const Case& c : cases) {
        PlayerShip player = player_at_start();
        std::vector<Bullet> bullets;
        for (int i = 0; i < c.ticks; ++i) player.update(c.input, bullets);
        // The expected direction is computed in double straight from the total angle,
        // independently of the step-by-step rotation under test.
        double radians = c.degrees * 3.14159265358979323846 / 180.0;
        EXPECT_NEAR(player.heading.x, std::cos(radians), 1e-4) << c.degrees;
        EXPECT_NEAR(player.heading.y, std::sin(radians), 1e-4) << c.degrees;
    }
}

// Braking multiplies the velocity by 0.96 on each tick, so both components shrink toward 0 and
// keep their signs.
TEST(PlayerShip, BrakingShrinksTheVelocityWithoutReversingIt)
{
    PlayerShip player = player_at_start();
    player.vel = {1.0f, -0.5f};
    std::vector<Bullet> bullets;
    player.update(input_down, bullets);
    EXPECT_EQ(player.vel, (Vec2{1.0f * 0.96f, -0.5f * 0.96f}));

    FixedPos stopped_at{};
    // The move per tick is the velocity times 256, truncated. From 1.0 the x part falls below one
    // unit after 136 brakings (256 * 0.96^136 is about 0.99), so 300 more ticks run well past the
    // standstill.
    for (int i = 0; i < 300; ++i) {
        FixedPos before = player.pos;
        player.update(input_down, bullets);
        ASSERT_GT(player.vel.x, 0.0f);
        ASSERT_LT(player.vel.y, 0.0f);
        // Remembers where a tick moved nothing. If a later tick moved the ship again, the final
        // position would no longer match.
        if (player.pos == before) stopped_at = before;
    }
    // The position stops long before the velocity reaches 0.
    EXPECT_EQ(player.pos, stopped_at);
    EXPECT_LT(std::fabs(player.vel.x * 256.0f), 1.0f);
}

// Pins the order inside one update: thrust along the old heading first, then the shot from the
// position before the move, then the turn. Swapping any of these steps would change a value
// checked below.
TEST(PlayerShip, BulletStartsAtTheOldPositionWithTheNewVelocity)
{
    PlayerShip player = player_at_start();
    player.vel = {0.5f, -0.25f};
    player.heading = {0.6f, 0.8f};
    std::vector<Bullet> bullets;
    player.update(input_fire | input_up | input_right, bullets);
    ASSERT_EQ(bullets.size(), 1u);
    const Bullet& bullet = bullets[0];
    // Thrust adds 0.05 along the heading, which gives about (0.53, -0.21). The bullet then adds 4
    // along the same heading, which gives about (2.93, 2.99).
    Vec2 vel{0.5f + 0.6f * 0.05f, -0.25f + 0.8f * 0.05f};
    EXPECT_EQ(bullet.pos, player_start);
    EXPECT_EQ(bullet.vel, (Vec2{vel.x + 0.6f * 4.0f, vel.y + 0.8f * 4.0f}));
    EXPECT_EQ(bullet.heading, (Vec2{0.6f, 0.8f}));
    // The new bullet still has its full life: firing does not age it. The world's tick does that
    // later.
    EXPECT_EQ(bullet.life, 600);
    EXPECT_EQ(player.vel, vel);
    EXPECT_NE(player.pos, player_start);
}

// ---- Enemy ships ----

TEST(Ship, InitSetsUpAFullShip)
{
    Ship ship;
    // Position and flash direction are given odd values beforehand to show that init leaves them
    // alone. The caller may therefore place a ship before or after calling it.
    ship.pos = {11, 22};
    ship.flash_dir = {0.5f, 0.5f};
    Mt19937 rng(3u);
    ship.init(rng);
    EXPECT_EQ(ship.hull, 10);
    EXPECT_EQ(ship.max_hull, 10);
    EXPECT_EQ(ship.shield, 20);
    EXPECT_EQ(ship.max_shield, 20);
    EXPECT_EQ(ship.regen_timer, -1);
    EXPECT_EQ(ship.flash_timer, 0);
    // The phase depends on the engine, so the test checks its range, one cycle of 180 ticks, and
    // not a value.
    EXPECT_GE(ship.blink_phase, 0);
    EXPECT_LT(ship.blink_phase, 180);
    EXPECT_EQ(ship.pos, (FixedPos{11, 22}));
    EXPECT_EQ(ship.vel, (Vec2{0.0f, 0.0f}));
    EXPECT_EQ(ship.flash_dir, (Vec2{0.5f, 0.5f}));
    EXPECT_EQ(ship.blink_flags, 0u);
}

TEST(Ship, BlinkFlagsComeFromThePhaseBeforeTheStep)
{
    struct Case {
        std::int32_t phase;
        std::uint32_t flags;
        std::int32_t next_phase;
    };
    // The first light is on in phases 0 to 2 and the second in 15 to 17, so each range is tested
    // at its ends and just past them. Phase 179 wraps to 0 but still shows no light, because the
    // flags are taken before the step.
    const Case cases[] = {
        {179, 0, 0},
        {0, Ship::blink_first, 1},
        {2, Ship::blink_first, 3},
        {3, 0, 4},
        {14, 0, 15},
        {15, Ship::blink_second, 16},
        {17, Ship::blink_second, 18},
        {18, 0, 19},
        {90, 0, 91},
    };
    for (const Case& c : cases) {
        Ship ship = ship_at({0, 0});
        ship.blink_phase = c.phase;
        ship.update();
        EXPECT_EQ(ship.blink_flags, c.flags) << "phase " << c.phase;
        EXPECT_EQ(ship.blink_phase, c.next_phase) << "phase " << c.phase;
    }
    EXPECT_EQ(Ship::blink_first, 1u);
    EXPECT_EQ(Ship::blink_second, 2u);
}

TEST(Ship, BlinkCycleLastsThreeSeconds)
{
    Ship ship = ship_at({0, 0});
    // Starting at 179 makes tick t show phase t - 1, so phases 0 to 2 appear on ticks 1 to 3 and
    // 15 to 17 on ticks 16 to 18. The 360 ticks cover two cycles, and the second repeats
    // everything 180 ticks later.
    ship.blink_phase = 179;
    std::vector<int> first_on, second_on;
    for (int tick = 0; tick < 360; ++tick) {
        ship.update();
        if (ship.blink_flags & Ship::blink_first) first_on.push_back(tick);
        if (ship.blink_flags & Ship::blink_second) second_on.push_back(tick);
    }
    EXPECT_EQ(first_on, (std::vector<int>{1, 2, 3, 181, 182, 183}));
    EXPECT_EQ(second_on, (std::vector<int>{16, 17, 18, 196, 197, 198}));
}

// A timer of -1 means that no hit has started the wait. It must not be counted down, and a full
// shield must not grow.
TEST(Ship, UntouchedShipNeverStartsRegenerating)
{
    Ship ship = ship_at({0, 0});
    for (int i = 0; i < 1000; ++i) ship.update();
    EXPECT_EQ(ship.regen_timer, -1);
    EXPECT_EQ(ship.shield, 20);
}

TEST(Ship, FirstShieldPointReturns120TicksAfterAHit)
{
    Ship ship = ship_at({0, 0});
    ship.update();
    ship.take_hit(3.0f, 0.0f);
    EXPECT_EQ(ship.shield, 19);
    EXPECT_EQ(ship.regen_timer, 120);
    // The hit sets the timer to 120, and 119 updates bring it to 1 without giving a point. The
    // 120th gives the point and reloads the timer with 10, the wait between later points.
    for (int i = 1; i < 120; ++i) {
        ship.update();
        ASSERT_EQ(ship.shield, 19) << "update " << i;
    }
    ship.update();
    EXPECT_EQ(ship.shield, 20);
    EXPECT_EQ(ship.regen_timer, 10);
    // With the shield full the timer stands still at 10. It does not run on, and it does not
    // return to -1.
    for (int i = 0; i < 50; ++i) ship.update();
    EXPECT_EQ(ship.shield, 20);
    EXPECT_EQ(ship.regen_timer, 10);
}

TEST(Ship, EmptyShieldIsFullAgain310TicksAfterTheLastHit)
{
    Ship ship = ship_at({0, 0});
    // Twenty hits use up the shield exactly, so the hull is still untouched when the refill
    // begins.
    for (int i = 0; i < 20; ++i) ship.take_hit(0.0f, 5.0f);
    ASSERT_EQ(ship.shield, 0);
    ASSERT_EQ(ship.hull, 10);
    int updates = 0;
    // The limit of 1000 updates ends the loop with a failed count, not a hang, if the shield
    // should never fill.
    while (ship.shield < ship.max_shield && updates < 1000) {
        ship.update();
        ++updates;
        if (updates == 120) {
            EXPECT_EQ(ship.shield, 1);
            EXPECT_EQ(ship.regen_timer, 10);
        }
        if (updates == 130) {
            EXPECT_EQ(ship.shield, 2);
        }
    }
    // The first point takes 120 updates and the other 19 take 10 each, 310 in all.
    EXPECT_EQ(updates, 120 + 19 * 10);
    EXPECT_EQ(ship.hull, 10);
}

TEST(Ship, HitWhileRegeneratingRestartsTheWait)
{
    Ship ship = ship_at({0, 0});
    for (int i = 0; i < 5; ++i) ship.take_hit(0.0f, 5.0f);
    // Five hits leave 15 points. The 120th update brings back one, and the last five use up half
    // of the 10-tick wait for the next.
    for (int i = 0; i < 125; ++i) ship.update();
    ASSERT_EQ(ship.shield, 16);
    ship.take_hit(0.0f, 5.0f);
    EXPECT_EQ(ship.regen_timer, 120);
    // The new hit discards the half-finished wait: the shield stays at 15 for 119 updates and
    // gains its point on the 120th.
    for (int i = 1; i < 120; ++i) ship.update();
    EXPECT_EQ(ship.shield, 15);
    ship.update();
    EXPECT_EQ(ship.shield, 16);
}

// Starts one update before the last point, so the tick that fills the shield is tested directly.
// The timer is still reloaded with 10, a second resting value beside -1 for a full shield.
TEST(Ship, LastRegeneratedPointParksTheTimer)
{
    Ship ship = ship_at({0, 0});
    ship.shield = 19;
    ship.regen_timer = 1;
    ship.update();
    EXPECT_EQ(ship.shield, 20);
    EXPECT_EQ(ship.regen_timer, 10);
    for (int i = 0; i < 30; ++i) ship.update();
    EXPECT_EQ(ship.shield, 20);
    EXPECT_EQ(ship.regen_timer, 10);
}

TEST(Ship, FlashTimerCountsDownToZeroAndStays)
{
    Ship ship = ship_at({0, 0});
    ship.flash_timer = 2;
    std::vector<std::int32_t> seen;
    for (int i = 0; i < 4; ++i) {
        ship.update();
        seen.push_back(ship.flash_timer);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 0, 0, 0}));
}

TEST(Ship, TurnsByItsOwnSpin)
{
    Ship ship = ship_at({5, 6});
    ship.heading = {0.6f, -0.8f};
    // Without spin the heading must keep its exact bits, however many updates run.
    for (int i = 0; i < 500; ++i) ship.update();
    EXPECT_TRUE(same_bits(ship.heading, {0.6f, -0.8f}));
    EXPECT_EQ(ship.pos, (FixedPos{5, 6}));

    float w = 0.01f;
    ship.heading = {1.0f, 0.0f};
    // Spin is stored as the cosine and sine of the angle per tick. A hundred steps of 0.01 radians
    // make a turn of 1 radian.
    ship.spin = {std::cos(w), std::sin(w)};
    for (int i = 0; i < 100; ++i) ship.update();
    EXPECT_NEAR(ship.heading.x, std::cos(1.0), 1e-4);
    EXPECT_NEAR(ship.heading.y, std::sin(1.0), 1e-4);
}

// ---- Bullets and hits ----

TEST(Bullet, UpdateAgesAndMovesWithoutTurning)
{
    // The moves are 4 * 256 = 1024 and -0.05 * 256 = -12.8. The second is truncated toward zero to
    // -12; rounding down would give -13.
    Bullet bullet{{100, 200}, {4.0f, -0.05f}, {0.6f, 0.8f}, 600};
    bullet.update();
    EXPECT_EQ(bullet.life, 599);
    EXPECT_EQ(bullet.pos, (FixedPos{100 + 1024, 200 - 12}));
    EXPECT_EQ(bullet.heading, (Vec2{0.6f, 0.8f}));
}

TEST(BulletHitsShip, LimitsOfTheBoxAgainstTheCircle)
{
    struct Case {
        const char* name;
        bool shielded;
        Vec2 heading;
        std::int32_t dx, dy;  // ship centre minus bullet centre, in 1/256 px
        bool hit;
    };
    // Along the heading: half-length 6.5 + radius; across: half-width 1.5 + radius.
    const Vec2 east{1.0f, 0.0f}, south{0.0f, 1.0f}, west{-1.0f, 0.0f}, diagonal{0.6f, 0.8f};
    // The ship's radius is 16 px with a shield and 8 without, so the limits are 22.5 and 17.5, or
    // 14.5 and 9.5. Exact contact counts as a hit, and the +1 rows lie a single 1/256 px beyond
    // it. At the corners the gaps beyond the box, qx and qy, are squared and added, and the sum is
    // compared with the squared radius.
    const Case cases[] = {
        {"shielded, along", true, east, units(22.5), 0, true},
        {"shielded, along +1", true, east, units(22.5) + 1, 0, false},
        {"shielded, along behind", true, east, -units(22.5), 0, true},
        {"shielded, along behind +1", true, east, -units(22.5) - 1, 0, false},
        {"shielded, across", true, east, 0, units(17.5), true},
        {"shielded, across +1", true, east, 0, units(17.5) + 1, false},
        {"shielded, across above", true, east, 0, -units(17.5), true},
        {"shielded, across above +1", true, east, 0, -units(17.5) - 1, false},
        {"bare, along", false, east, units(14.5), 0, true},
        {"bare, along +1", false, east, units(14.5) + 1, 0, false},
        {"bare, across", false, east, 0, units(9.5), true},
        {"bare, across +1", false, east, 0, units(9.5) + 1, false},
        // Turned bullets measure along their own heading.
        {"south, along", true, south, 0, units(22.5), true},
        {"south, along +1", true, south, 0, units(22.5) + 1, false},
        {"south, across", true, south, -units(17.5), 0, true},
        {"south, across +1", true, south, -units(17.5) - 1, 0, false},
        {"west, along", false, west, -units(14.5), 0, true},
        {"west, along +1", false, west, -units(14.5) - 1, 0, false},
        // Heading (0.6, 0.8): 20 px along is in reach (qx 13.5), 24 px not
        // (17.5); across it, 16 px is (qy 14.5) and 19 px not (17.5).
        {"diagonal, along", true, diagonal, units(12.0), units(16.0), true},
        {"diagonal, along too far", true, diagonal, units(14.4), units(19.2), false},
        {"diagonal, across", true, diagonal, units(-12.8), units(9.6), true},
        {"diagonal, across too far", true, diagonal, units(15.2), units(-11.4), false},
        // Corners: qx = qy = 11.3 gives 255.38 <= 256; 11.4 gives 259.92.
        {"corner 11.3", true, east, units(6.5 + 11.3), units(1.5 + 11.3), true},
        {"corner 11.4", true, east, units(6.5 + 11.4), units(1.5 + 11.4), false},
        {"corner 11.3 mirrored", true, east, -units(6.5 + 11.3), -units(1.5 + 11.3), true},
        {"corner 11.4 mirrored", true, east, -units(6.5 + 11.4), units(1.5 + 11.4), false},
        {"centre", true, east, 0, 0, true},
        {"centre bare", false, east, 0, 0, true},
    };
    // A place away from the origin, with coordinates of both signs, shows that the offset decides
    // and not the absolute position.
    const FixedPos bullet_pos{-3000, 12000};
    for (const Case& c : cases) {
        Ship ship = ship_at(offset(bullet_pos, c.dx, c.dy));
        // A single shield point is enough for the large radius, which depends on whether there is
        // any shield and not on how much.
        ship.shield = c.shielded ? 1 : 0;
        EXPECT_EQ(bullet_hits_ship(bullet_at(bullet_pos, c.heading), ship), c.hit) << c.name;
    }
}

// Positions wrap around at 32 bits. Here ship minus bullet wraps to 201 units, about 0.8 px, so
// two objects on opposite sides of the edge touch. With the bullet at x = 0 the ship is over 8
// million px away.
TEST(BulletHitsShip, OffsetIsTakenAcrossThe32BitEdge)
{
    Ship ship = ship_at({INT32_MIN + 100, 0});
    Bullet bullet = bullet_at({INT32_MAX - 100, 0});
    EXPECT_TRUE(bullet_hits_ship(bullet, ship));
    bullet.pos.x = 0;
    EXPECT_FALSE(bullet_hits_ship(bullet, ship));
}

TEST(TakeHit, ShieldFirstThenHullNeverBelowZero)
{
    // The counts lie around the two limits: 20 hits empty the shield and 30 empty the hull as
    // well. Further hits change neither but still set the wait to 120.
    for (int hits : {1, 19, 20, 21, 29, 30, 31, 100}) {
        Ship ship = ship_at({0, 0});
        for (int i = 0; i < hits; ++i) ship.take_hit(-2.0f, 1.0f);
        int expected_shield = hits < 20 ? 20 - hits : 0;
        int hull_hits = hits > 20 ? hits - 20 : 0;
        EXPECT_EQ(ship.shield, expected_shield) << hits << " hits";
        EXPECT_EQ(ship.hull, hull_hits < 10 ? 10 - hull_hits : 0) << hits << " hits";
        EXPECT_EQ(ship.regen_timer, 120);
    }
}

TEST(TakeHit, FlashOnlyForHitsTheShieldAbsorbs)
{
    Ship ship = ship_at({0, 0});
    // With one point left, the first hit is absorbed and sets the flash, while the next one
    // reaches the hull.
    ship.shield = 1;
    ship.take_hit(0.0f, -3.0f);
    EXPECT_EQ(ship.shield, 0);
    EXPECT_EQ(ship.hull, 10);
    EXPECT_EQ(ship.flash_timer, 2);
    EXPECT_EQ(ship.flash_dir, (Vec2{0.0f, -1.0f}));

    // One update brings the flash timer from 2 to 1, so the hull hit would be noticed if it set
    // the timer again. The shield stays empty because its wait has only just begun.
    ship.update();
    ship.take_hit(4.0f, 0.0f);
    EXPECT_EQ(ship.hull, 9);
    EXPECT_EQ(ship.flash_timer, 1);
    EXPECT_EQ(ship.flash_dir, (Vec2{0.0f, -1.0f}));
}

// The offset (3, -4) has length 5, and dividing by it gives the unit vector (0.6, -0.8).
TEST(TakeHit, FlashPointsFromTheCentreTowardTheBullet)
{
    Ship ship = ship_at({0, 0});
    ship.take_hit(3.0f, -4.0f);
    EXPECT_NEAR(ship.flash_dir.x, 0.6f, 1e-6f);
    EXPECT_NEAR(ship.flash_dir.y, -0.8f, 1e-6f);
}

TEST(TakeHit, BulletOnTheExactCentreFlashesAlongX)
{
    std::vector<Ship> ships{ship_at({1000, 2000})};
    // NaN compares unequal to everything, so the check at the end passes only if the direction was
    // really written. A zero offset divided by its zero length would give NaN too, which is why
    // this case needs a fixed direction. The bullet's heading is slanted to show that it is not
    // the source.
    ships[0].flash_dir = {std::nanf(""), std::nanf("")};
    std::vector<Bullet> bullets{bullet_at({1000, 2000}, {0.6f, 0.8f})};
    resolve_bullets(bullets, ships);
    EXPECT_TRUE(bullets.empty());
    EXPECT_EQ(ships[0].shield, 19);
    EXPECT_EQ(ships[0].flash_dir, (Vec2{1.0f, 0.0f}));
}

// All three ships are within reach, the third about 1.2 px from the bullet. The first in the list
// takes the hit, not the nearest, and the bullet is then gone. List order therefore matters to the
// result.
TEST(ResolveBullets, OverlappingShipsOnlyTheEarlierIsHitOnce)
{
    std::vector<Ship> ships{ship_at({500, 500}), ship_at({500, 500}), ship_at({900, 500})};
    const std::vector<Ship> before = ships;
    std::vector<Bullet> bullets{bullet_at({600, 500})};
    resolve_bullets(bullets, ships);
    EXPECT_TRUE(bullets.empty());
    EXPECT_EQ(ships[0].shield, 19);
    EXPECT_EQ(ships[1], before[1]);
    EXPECT_EQ(ships[2], before[2]);
}

// The expired bullet sits right on the ship and would hit if its life were not tested first. A
// life of 1 is still enough to stay in flight.
TEST(ResolveBullets, ExpiredBulletsGoWithoutAHitAndTheRestKeepTheirOrder)
{
    std::vector<Ship> ships{ship_at({0, 0})};
    const Ship before = ships[0];
    Bullet expired = bullet_at({0, 0});
    expired.life = 0;
    Bullet far_a = bullet_at({units(100.0), 0});
    Bullet far_b = bullet_at({units(-100.0), 0});
    far_b.life = 1;
    std::vector<Bullet> bullets{far_a, expired, far_b, expired};
    resolve_bullets(bullets, ships);
    EXPECT_EQ(bullets, (std::vector<Bullet>{far_a, far_b}));
    EXPECT_EQ(ships[0], before);
}

TEST(ResolveBullets, SecondBulletAfterTheLastShieldPointUsesTheSmallRadius)
{
    struct Case {
        double second_offset_px;  // below the ship centre
        bool second_hits;
    };
    // The first bullet takes the last shield point; the second is tested with radius 8.
    const Case cases[] = {{3.0, true}, {9.5, true}, {12.0, false}};
    const FixedPos centre{40000, -40000};
    for (const Case& c : cases) {
        Ship ship = ship_at(centre);
        ship.shield = 1;
        std::vector<Ship> ships{ship};
        std::vector<Bullet> bullets{bullet_at(offset(centre, units(-4.0), 0)),
                                    bullet_at(offset(centre, 0, units(c.second_offset_px)))};
        resolve_bullets(bullets, ships);
        EXPECT_EQ(ships[0].shield, 0) << c.second_offset_px;
        EXPECT_EQ(ships[0].hull, c.second_hits ? 9 : 10) << c.second_offset_px;
        EXPECT_EQ(bullets.size(), c.second_hits ? 0u : 1u) << c.second_offset_px;
        // The flash stays as the first hit set it.
        EXPECT_EQ(ships[0].flash_timer, 2);
        EXPECT_EQ(ships[0].flash_dir, (Vec2{-1.0f, 0.0f}));
        EXPECT_EQ(ships[0].regen_timer, 120);
    }
}

// A ship whose hull reaches 0 stays in the list until remove_dead_ships runs, and until then it
// stops bullets like any other.
TEST(ResolveBullets, DeadShipStillStopsTheLaterBulletsOfThePass)
{
    const FixedPos centre{-7000, 3000};
    Ship dying = ship_at(centre);
    dying.shield = 0;
    dying.hull = 1;
    dying.regen_timer = 55;
    dying.flash_timer = 1;
    dying.flash_dir = {0.0f, 1.0f};
    // This ship shares the centre and comes later in the list, so it would be hit if the dead one
    // let the second bullet through.
    Ship behind = ship_at(centre);

    std::vector<Ship> one_bullet{dying, behind};
    std::vector<Bullet> bullets{bullet_at(centre)};
    resolve_bullets(bullets, one_bullet);
    ASSERT_EQ(one_bullet[0].hull, 0);
    EXPECT_EQ(one_bullet[0].regen_timer, 120);

    // A second bullet spends itself on the dead ship and changes nothing more.
    std::vector<Ship> two_bullets{dying, behind};
    bullets = {bullet_at(centre), bullet_at(offset(centre, units(2.0), 0))};
    resolve_bullets(bullets, two_bullets);
    EXPECT_TRUE(bullets.empty());
    // Compares the whole ships, timers and flash included, so the second bullet can have no side
    // effect on the dead one.
    EXPECT_EQ(two_bullets, one_bullet);
    EXPECT_EQ(two_bullets[1], behind);

    std::vector<Debris> debris;
    Mt19937 rng(5u);
    remove_dead_ships(two_bullets, debris, rng);
    EXPECT_EQ(two_bullets, (std::vector<Ship>{behind}));
    ASSERT_GE(debris.size(), 8u);
    ASSERT_LE(debris.size(), 32u);
    for (const Debris& fragment : debris) EXPECT_EQ(fragment.pos, centre);
}

TEST(ResolveBullets, ManyHitsInOnePassNeverDriveAnythingBelowZero)
{
    std::vector<Ship> ships{ship_at({0, 0})};
    // Thirty bullets empty the shield and the hull. The other 15 are spent on the dead ship, so
    // the list ends up empty.
    std::vector<Bullet> bullets(45, bullet_at({0, 0}));
    resolve_bullets(bullets, ships);
    EXPECT_TRUE(bullets.empty());
    EXPECT_EQ(ships[0].shield, 0);
    EXPECT_EQ(ships[0].hull, 0);
}

// Ships 1 and 3 are dead, while ship 2 has the lowest hull that still counts as alive. The
// separate positions let the comparison tell the ships apart.
TEST(RemoveDeadShips, KeepsTheLivingInOrderAndBurstsTheDeadInOrder)
{
    std::vector<Ship> ships;
    for (int i = 0; i < 5; ++i) ships.push_back(ship_at({i * 10000, -i * 10000}));
    ships[1].hull = 0;
    ships[2].hull = 1;
    ships[3].hull = 0;
    const std::vector<Ship> before = ships;

    std::vector<Debris> debris;
    Mt19937 rng(42u);
    remove_dead_ships(ships, debris, rng);
    EXPECT_EQ(ships, (std::vector<Ship>{before[0], before[2], before[4]}));

    // Replaying the two bursts in list order on a second engine gives the same fragments.
    std::vector<Debris> expected;
    Mt19937 replay(42u);
    before[1].spawn_debris(expected, replay);
    before[3].spawn_debris(expected, replay);
    EXPECT_EQ(debris, expected);
    // Equal engines show that removal draws nothing beyond the two bursts. An extra draw would
    // shift all later random numbers of the game.
    EXPECT_EQ(rng, replay);
}

// ---- Debris ----

namespace {

// The burst drawn again from its own engine, following the documented draw order.
std::vector<Debris> replay_burst(FixedPos pos, Mt19937& rng)
{
    std::vector<Debris> fragments;
    // random_int(rng, 25) gives 0 to 24, so a burst has 8 to 32 fragments. The count is drawn
    // before any fragment.
    std::uint32_t n = 8 + random_int(rng, 25);
    for (std::uint32_t i = 0; i < n; ++i) {
        // Each draw has a statement of its own, which fixes its place in the sequence. Speed lies
        // between 0.25 and 1.5 px a tick, and the direction of flight and the heading are drawn
        // separately. The spin reaches up to 0.314 radians, or 18 degrees, a tick either way.
        float speed = random_float(rng) * 1.25f + 0.25f;
        float a = random_float(rng) * 6.2831855f;
        float h = random_float(rng) * 6.2831855f;
        float w = random_float(rng) * 0.62831855f - 0.31415927f;
        std::uint32_t kind = random_int(rng, 4);
        fragments.push_back({pos,
                             {cosine(a) * speed, sine(a) * speed},
                             {cosine(h), sine(h)},
                             {cosine(w), sine(w)},
                             kind,
                             240});
    }
    return fragments;
}

} // namespace

TEST(SpawnDebris, FollowsTheDocumentedDrawOrder)
{
    for (std::uint32_t seed : {1u, 2u, 1235u, 5489u, 777u}) {
        const Ship ship = ship_at({123456, -654321});
        // A fragment already in the list shows that a burst is appended and leaves earlier entries
        // as they were.
        const Debris earlier{{1, 2}, {0.5f, 0.5f}, {1.0f, 0.0f}, no_spin, 0, 17};
        std::vector<Debris> debris{earlier};
        Mt19937 rng(seed);
        ship.spawn_debris(debris, rng);

        Mt19937 replay(seed);
        std::vector<Debris> expected{earlier};
        for (const Debris& fragment : replay_burst(ship.pos, replay)) expected.push_back(fragment);
        EXPECT_EQ(debris, expected) << "seed " << seed;
        // The fragments could match while the engine had been drawn once too often at the end, so
        // the engines are compared as well.
        EXPECT_EQ(rng, replay) << "seed " << seed;
        EXPECT_EQ(ship, ship_at({123456, -654321}));
    }
}

TEST(SpawnDebris, BurstsHoldEightToThirtyTwoFragments)
{
    std::size_t fewest = 1000, most = 0;
    bool kind_seen[debris_kinds] = {};
    const Ship ship = ship_at({0, 0});
    // The count has 25 possible values, so 1500 bursts leave ample room for both ends and for each
    // kind to turn up. The seeds are fixed, so the outcome is the same on each run.
    for (std::uint32_t seed = 0; seed < 1500; ++seed) {
        Mt19937 rng(seed);
        std::vector<Debris> debris;
        ship.spawn_debris(debris, rng);
        fewest = std::min(fewest, debris.size());
        most = std::max(most, debris.size());
        for (const Debris& fragment : debris) {
            float speed = std::hypot(fragment.vel.x, fragment.vel.y);
            // The bounds are a little wider than 0.25 and 1.5 because the speed is recomputed from
            // two rounded components.
            ASSERT_GE(speed, 0.2499f);
            ASSERT_LE(speed, 1.5001f);
            ASSERT_LT(fragment.kind, debris_kinds);
            kind_seen[fragment.kind] = true;
        }
    }
    EXPECT_EQ(fewest, 8u);
    EXPECT_EQ(most, 32u);
    for (bool seen : kind_seen) EXPECT_TRUE(seen);
}

TEST(Debris, UpdateAgesMovesAndTurns)
{
    // The x move is 0.25 * 256 = 64, while -0.001 * 256 is truncated to 0. A spin of (0, 1) is a
    // quarter turn and takes the heading from (1, 0) to (0, 1) without rounding.
    Debris fragment{{0, 0}, {0.25f, -0.001f}, {1.0f, 0.0f}, {0.0f, 1.0f}, 3, 240};
    fragment.update();
    EXPECT_EQ(fragment.life, 239);
    EXPECT_EQ(fragment.pos, (FixedPos{64, 0}));
    EXPECT_EQ(fragment.heading, (Vec2{0.0f, 1.0f}));
    EXPECT_EQ(fragment.kind, 3u);
}

TEST(Debris, SpentFragmentsLeaveAndTheRestKeepTheirOrder)
{
    // The x position serves as a label, so the comparison shows which fragments stayed and in what
    // order.
    auto fragment = [](std::int32_t life, std::int32_t x) {
        return Debris{{x, 0}, {}, {1.0f, 0.0f}, no_spin, 0, life};
    };
    // Spent fragments stand at the front, in the middle and at the end of the list. A life of 1 is
    // the lowest that stays.
    std::vector<Debris> debris{fragment(0, 1), fragment(5, 2), fragment(0, 3), fragment(239, 4),
                               fragment(1, 5), fragment(0, 6)};
    remove_spent_debris(debris);
    EXPECT_EQ(debris, (std::vector<Debris>{fragment(5, 2), fragment(239, 4), fragment(1, 5)}));
}

// ---- Bullet lifetime in the world ----

TEST(BulletLifetime, UnhitBulletIsGoneAfterTick599)
{
    GameState world;
    init_world(world);
    // With no ships left, nothing but age can remove the bullet.
    world.ships.clear();
    world.tick(input_fire);  // tick t = 0 fires
    ASSERT_EQ(world.bullets.size(), 1u);
    EXPECT_EQ(world.bullets[0].life, 599);
    // The bullet is fired with a life of 600 and aged in the same tick, so after tick t it has 599
    // - t left. The loop ends with a life of 1 after tick 598.
    for (int tick = 1; tick < 599; ++tick) {
        world.tick(0);
        ASSERT_EQ(world.bullets.size(), 1u) << "tick " << tick;
        ASSERT_EQ(world.bullets[0].life, 599 - tick);
    }
    // Life reaches 0 here, and the bullet is removed within the same tick, so a spent bullet is
    // not seen between ticks.
    world.tick(0);  // tick 599
    EXPECT_TRUE(world.bullets.empty());
}
