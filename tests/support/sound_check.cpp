// The world's audible events tick by tick, onsets in a capture, and the one matched with the other.
#include "support/sound_check.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "audio/tick_sounds.h"
#include "replay/cursor.h"
#include "replay/recording.h"
#include "sim/world.h"

namespace {

// Within this many pixels of the centre a sound counts as centred.
constexpr float centred_within = 16.0f;
// Far sounds fade (audio/tick_sounds.h): up to half way to silence they are
// heard clearly.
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

double tick_seconds(int tick)
{
    return tick / 60.0;
}

// Sounds that start within this much of each other make one onset.
constexpr double one_onset_within = 0.03;
// How far an onset may stray from where the last ones put it: the mixing
// period (10 ms), a frame (17 ms: a tick's sounds start after the frame's
// ticks) and the onset's measure (a hop, 2.5 ms), with room for a late frame.
constexpr double onset_tolerance = 0.04;
// The hum is no knock but a tone whose level climbs over a few mixing
// periods: every onset within this long after its first is its own.
constexpr double hum_rise = 0.06;

// The events that make an onset each: the first of those that start
// within one_onset_within of each other.
std::vector<const WorldEvent*> distinct_onsets(const std::vector<WorldEvent>& events)
{
    std::vector<const WorldEvent*> expected;
    for (const WorldEvent& event : events)
        if (expected.empty() || tick_seconds(event.tick) - tick_seconds(expected.back()->tick) > one_onset_within)
            expected.push_back(&event);
    return expected;
}

// A capture's seconds to the game's, from its first and last onsets and
// the first and last events: a browser's audio clock may run apart from
// the clock its frames keep (headless Chromium's by some 8 %). 1 when
// there are too few to tell.
double clock_ratio(const std::vector<WorldEvent>& events, const std::vector<double>& heard)
{
    std::vector<const WorldEvent*> expected = distinct_onsets(events);
    if (expected.size() < 2 || heard.size() < 2) return 1.0;
    double game = tick_seconds(expected.back()->tick) - tick_seconds(expected.front()->tick);
    return (heard.back() - heard.front()) / game;
}

// Where the onsets put the game's time 0 on the capture's clock: the median
// of the last few matched ones', so that one late frame moves no other
// onset's due time.
struct Offset {
    static constexpr std::size_t kept = 5;
    std::vector<double> last;

    void add(double offset)
    {
        if (last.size() == kept) last.erase(last.begin());
        last.push_back(offset);
    }
    double value() const
    {
        std::vector<double> sorted = last;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
};

// Matches the onsets to the events in order, each where the ones before
// put it at the capture's clock; says what does not match.
std::string match_in_order(const std::vector<WorldEvent>& events, const std::vector<double>& heard, double ratio)
{
    std::vector<const WorldEvent*> expected = distinct_onsets(events);
    std::ostringstream problems;
    if (expected.empty() || heard.empty()) {
        if (heard.size() != expected.size()) problems << expected.size() << " events, " << heard.size() << " onsets\n";
        return problems.str();
    }
    Offset offset;
    offset.add(heard[0] - ratio * tick_seconds(expected[0]->tick));
    std::size_t h = 0;
    for (const WorldEvent* event : expected) {
        double due = ratio * tick_seconds(event->tick) + offset.value();
        while (h < heard.size() && heard[h] < due - onset_tolerance)
            problems << "an onset at " << heard[h++] << " s with no event\n";
        if (h < heard.size() && heard[h] <= due + onset_tolerance) {
            offset.add(heard[h] - ratio * tick_seconds(event->tick));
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

double energy_between(const std::vector<float>& signal, int rate, double from, double to)
{
    auto begin = static_cast<std::size_t>(std::max(0.0, from) * rate);
    std::size_t end = std::min(signal.size(), static_cast<std::size_t>(to * rate));
    double sum = 0.0;
    for (std::size_t i = begin; i < end; ++i) sum += double(signal[i]) * signal[i];
    return sum;
}

constexpr float mid_floor = 0.01f;
constexpr float side_floor = 0.004f;

} // namespace

const char* kind_name(WorldEvent::Kind kind)
{
    constexpr const char* names[] = {"shot", "hit", "burst", "engine"};
    return names[kind];
}

std::vector<WorldEvent> world_events(const Recording& recording, std::string& problems)
{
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
            if (!place.heard && !place.silent)
                problems += std::string("a faint ") + kind_name(kind) + " at tick " + std::to_string(tick) + "\n";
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

Capture read_capture(const std::string& file, int rate, const std::string& format)
{
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Capture capture;
    capture.rate = rate;
    const std::size_t size = format == "f32" ? 4 : 2;
    for (std::size_t i = 0; i + 2 * size <= bytes.size(); i += 2 * size) {
        auto sample = [&](std::size_t at) {
            if (size == 4) {
                std::uint32_t bits = 0;
                for (int b = 3; b >= 0; --b) bits = bits << 8 | static_cast<unsigned char>(bytes[at + b]);
                float value;
                std::memcpy(&value, &bits, sizeof value);
                return value;
            }
            auto low = static_cast<unsigned char>(bytes[at]);
            auto high = static_cast<unsigned char>(bytes[at + 1]);
            return static_cast<float>(static_cast<std::int16_t>(low | high << 8)) / 32768.0f;
        };
        capture.left.push_back(sample(i));
        capture.right.push_back(sample(i + size));
    }
    return capture;
}

std::vector<double> onsets(const std::vector<float>& signal, int rate, float floor)
{
    // Energy over 10 ms, every 2.5 ms.
    const int hop = rate / 400;
    const int window = 4 * hop;
    std::vector<double> energy;
    for (std::size_t start = 0; start + window <= signal.size(); start += hop) {
        double sum = 0.0;
        for (int i = 0; i < window; ++i) sum += double(signal[start + i]) * signal[start + i];
        energy.push_back(sum / window);
    }
    const double floor_energy = double(floor) * floor;
    std::vector<double> found;
    for (std::size_t h = 12; h < energy.size(); ++h) {
        double before = 0.0;
        for (std::size_t k = h - 12; k < h - 4; ++k) before += energy[k];
        before /= 8;
        // The rise shows as the window's end passes the sound's start.
        double at = static_cast<double>(h * hop + window) / rate;
        if (energy[h] > floor_energy && energy[h] >= 4.0 * before && (found.empty() || at - found.back() >= 0.025))
            found.push_back(at);
    }
    return found;
}

float peak_between(const std::vector<float>& signal, int rate, double from, double to)
{
    auto begin = static_cast<std::size_t>(std::max(0.0, from) * rate);
    std::size_t end = to < 0 ? signal.size() : std::min(signal.size(), static_cast<std::size_t>(to * rate));
    float peak = 0.0f;
    for (std::size_t i = begin; i < end; ++i) peak = std::max(peak, std::abs(signal[i]));
    return peak;
}

std::string check_capture(const std::vector<WorldEvent>& events, const Capture& capture)
{
    std::vector<float> mid(capture.left.size()), side(capture.left.size());
    for (std::size_t i = 0; i < mid.size(); ++i) {
        mid[i] = capture.left[i] + capture.right[i];
        // A centred sound is the same in both channels: only what is off the centre.
        side[i] = capture.left[i] - capture.right[i];
    }
    std::string problems;
    std::vector<double> mid_onsets = onsets(mid, capture.rate, mid_floor);
    // The browser's may run a few per cent apart, never more.
    const double ratio = clock_ratio(events, mid_onsets);
    if (ratio < 0.85 || ratio > 1.15)
        problems += "the capture's clock runs at " + std::to_string(ratio) + " of the game's\n";
    problems += match_in_order(events, mid_onsets, ratio);

    std::vector<WorldEvent> aside;
    for (const WorldEvent& event : events)
        if (event.side != 0) aside.push_back(event);
    std::vector<double> side_onsets = onsets(side, capture.rate, side_floor);
    std::string side_problems = match_in_order(aside, side_onsets, ratio);
    problems += side_problems;
    if (side_problems.empty()) {
        for (std::size_t i = 0; i < aside.size(); ++i) {
            double left = energy_between(capture.left, capture.rate, side_onsets[i], side_onsets[i] + 0.03);
            double right = energy_between(capture.right, capture.rate, side_onsets[i], side_onsets[i] + 0.03);
            if ((aside[i].side < 0 ? left / right : right / left) <= 1.2)
                problems += std::string("the ") + kind_name(aside[i].kind) + " of tick " + std::to_string(aside[i].tick) +
                            " is not louder on its side\n";
        }
    }
    // The hum, the last sound, while thrusting; then, faded, silence.
    if (!events.empty() && events.back().kind == WorldEvent::engine && !mid_onsets.empty()) {
        double hum = mid_onsets.back();
        if (peak_between(capture.left, capture.rate, hum + 0.1, hum + 0.3) <= 0.02f) problems += "no hum while thrusting\n";
        if (peak_between(capture.left, capture.rate, hum + 0.7, hum + 1.0) >= 0.001f) problems += "the hum goes on\n";
    }
    return problems;
}
