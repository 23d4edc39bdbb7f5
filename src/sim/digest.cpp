// Serialising the world canonically and hashing the bytes as they come.
#include "sim/digest.h"

#include <cstring>

#define XXH_STATIC_LINKING_ONLY  // the hash state on the stack
#include <xxhash.h>

#include "base/bit_cast.h"
#include "base/check.h"
#include "sim/world.h"

namespace {

// A member added to an entity must join its writer below.
static_assert(sizeof(PlayerShip) == 10 * 4);
static_assert(sizeof(Ship) == 18 * 4);
static_assert(sizeof(Bullet) == 7 * 4);
static_assert(sizeof(Debris) == 10 * 4);

// The words a fragment's kind is hashed as: its picture's texel rectangle
// in ships.png (x, y, width, height) when the world held that rectangle, as
// the committed recordings' digests have it. Fixed here, whatever the image's
// layout becomes.
constexpr std::int32_t fragment_kind_words[debris_kinds][4] = {
    {41, 76, 8, 8}, {50, 76, 8, 8}, {41, 85, 8, 8}, {50, 85, 8, 8}};

// Bytes gathered in a small buffer and hashed a buffer at a time: nothing
// allocated, however large the world.
struct DigestWriter {
    XXH64_state_t state;
    unsigned char buffer[256];
    std::size_t used = 0;

    DigestWriter() { XXH64_reset(&state, 0); }

    void u32(std::uint32_t v)
    {
        if (used + 4 > sizeof buffer) flush();
        for (int i = 0; i < 4; ++i) buffer[used++] = static_cast<unsigned char>(v >> (8 * i));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    void f32(float v) { u32(bit_cast<std::uint32_t>(v)); }
    void pos(FixedPos p)
    {
        i32(p.x);
        i32(p.y);
    }
    void vec(Vec2 v)
    {
        f32(v.x);
        f32(v.y);
    }
    void count(std::size_t n) { u32(static_cast<std::uint32_t>(n)); }

    void flush()
    {
        XXH64_update(&state, buffer, used);
        used = 0;
    }
    std::uint64_t digest()
    {
        flush();
        return XXH64_digest(&state);
    }
};

void write_engine(DigestWriter& out, const Mt19937& rng)
{
    Mt19937 ahead = rng;
    for (int i = 0; i < Mt19937::state_size; ++i) out.u32(ahead.next());
}

// Every entity record begins with these members, in this order.
template <class Entity>
void write_motion(DigestWriter& out, const Entity& e)
{
    out.pos(e.pos);
    out.vec(e.vel);
    out.vec(e.heading);
}

void write_player(DigestWriter& out, const PlayerShip& p)
{
    write_motion(out, p);
    out.vec(p.spin);
    out.i32(p.fire_cooldown);
    out.u32(p.anim_flags);
}

void write_ship(DigestWriter& out, const Ship& s)
{
    write_motion(out, s);
    out.vec(s.spin);
    out.i32(s.hull);
    out.i32(s.max_hull);
    out.i32(s.shield);
    out.i32(s.max_shield);
    out.i32(s.regen_timer);
    out.i32(s.blink_phase);
    out.i32(s.flash_timer);
    out.vec(s.flash_dir);
    out.u32(s.blink_flags);
}

void write_bullet(DigestWriter& out, const Bullet& b)
{
    write_motion(out, b);
    out.i32(b.life);
}

void write_fragment(DigestWriter& out, const Debris& d)
{
    write_motion(out, d);
    out.vec(d.spin);
    CHECK(d.kind < debris_kinds);
    for (std::int32_t word : fragment_kind_words[d.kind]) out.i32(word);
    out.i32(d.life);
}

template <class T, class Write>
void write_list(DigestWriter& out, const std::vector<T>& items, Write write)
{
    out.count(items.size());
    for (const T& item : items) write(out, item);
}

} // namespace

std::uint64_t world_digest(const GameState& world)
{
    DigestWriter out;
    write_engine(out, world.rng);
    out.pos(world.camera);
    write_player(out, world.player);
    write_list(out, world.ships, write_ship);
    write_list(out, world.bullets, write_bullet);
    write_list(out, world.debris, write_fragment);
    return out.digest();
}
