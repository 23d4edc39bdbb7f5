// A tick's sounds from the world's states around it, placed around the player.
#include "audio/tick_sounds.h"

#include <algorithm>

#include "sim/world.h"

// Turns the difference between two world states into placed sound events. A listener snapshots the
// world in before(), the tick runs, and after() compares the two and adds what it finds to the
// frame's list, which drops silent events and, once full, keeps the louder ones.
SoundPlace place_sound(FixedPos at, FixedPos player)
{
    constexpr float half_width = screen_centre_x;
    constexpr float half_height = screen_centre_y;
    float dx = pixels_between(player.x, at.x);
    float dy = pixels_between(player.y, at.y);
    float ax = dx < 0.0f ? -dx : dx;
    float ay = dy < 0.0f ? -dy : dy;
    float past_edge = std::max({ax - half_width, ay - half_height, 0.0f});
    // Squaring makes the fade steeper at first: 320 pixels past the edge, near is 0.5 and the gain
    // 0.25.
    float near = 1.0f - std::min(past_edge / silent_past_edge, 1.0f);
    return {std::clamp(dx / half_width, -1.0f, 1.0f), near * near};
}

void FrameSounds::clear()
{
    count = 0;
    thrust = false;
}

void FrameSounds::add(SoundEvent event)
{
    if (event.place.gain <= 0.0f) return;
    if (count < capacity) {
        events[count++] = event;
        return;
    }
    // Searching the whole array is right only because it is full here; on equal gain the earlier
    // event stays.
    auto quietest = std::min_element(events.begin(), events.end(), [](const SoundEvent& a, const SoundEvent& b) {
        return a.place.gain < b.place.gain;
    });
    if (quietest->place.gain < event.place.gain) *quietest = event;
}

void TickListener::reserve_for(const GameState& world)
{
    ships.reserve(world.ships.size());
}

void TickListener::before(const GameState& world)
{
    fire_cooldown = world.player.fire_cooldown;
    ships.clear();
    for (const Ship& ship : world.ships) ships.push_back({ship.pos, ship.hull});
}

void TickListener::after(const GameState& world, FrameSounds& sounds) const
{
    const FixedPos player = world.player.pos;
    if (world.player.fire_cooldown > fire_cooldown) sounds.add({SoundKind::shot, place_sound(player, player)});
    std::size_t kept = 0;
    for (const ShipBefore& was : ships) {
        // Both lists must be in the same order. With A, B, C before and A, C after, B meets C,
        // bursts and leaves kept at 1, so C still finds its match.
        if (kept < world.ships.size() && world.ships[kept].pos == was.pos) {
            const Ship& ship = world.ships[kept++];
            SoundPlace place = place_sound(ship.pos, player);
            if (ship.flash_timer == Ship::flash_ticks) sounds.add({SoundKind::shield_hit, place});
            if (ship.hull < was.hull) sounds.add({SoundKind::hull_hit, place});
        } else {
            sounds.add({SoundKind::burst, place_sound(was.pos, player)});
        }
    }
    sounds.thrust = (world.player.anim_flags & PlayerShip::anim_thrust) != 0;
}
