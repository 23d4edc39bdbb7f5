// Makes recordings as --record writes them, without a window: FILE TICKS (pilot SEED | hold KEYS | gunner 0).
// "pilot SEED" flies the deterministic pilot of tests/support/pilot.h and prints
// the tick of each ship's end, so that a recording can be chosen for what it
// shows; "hold KEYS" holds the same InputBits throughout; "gunner 0" shoots as
// the sound test's gunner does (tests/support/gunner.h).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "replay/writer.h"
#include "sim/digest.h"
#include "support/gunner.h"
#include "support/pilot.h"

int main(int argc, char** argv)
{
    bool pilot_flies = argc == 5 && std::strcmp(argv[3], "pilot") == 0;
    bool gunner_shoots = argc == 5 && std::strcmp(argv[3], "gunner") == 0;
    if (argc != 5 || (!pilot_flies && !gunner_shoots && std::strcmp(argv[3], "hold") != 0)) {
        std::fprintf(stderr, "usage: make_recording FILE TICKS (pilot SEED | hold KEYS | gunner 0)\n");
        return 2;
    }
    long ticks = std::strtol(argv[2], nullptr, 10);
    auto number = static_cast<std::uint32_t>(std::strtoul(argv[4], nullptr, 10));

    ReplayWriter writer;
    std::string error;
    if (!writer.open(argv[1], error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    GameState world;
    init_world(world);
    Pilot pilot(number);
    Gunner gunner = Gunner::sound_test(world);
    for (long tick = 0; tick < ticks; ++tick) {
        std::size_t ships = world.ships.size();
        InputBits input = pilot_flies ? pilot.next(world) : gunner_shoots ? gunner.next_input(world) : number;
        writer.add(input);
        world.tick(input);
        if (world.ships.size() != ships)
            std::printf("tick %ld: %zu ships left, %zu fragments\n", tick, world.ships.size(), world.debris.size());
    }
    if (!writer.finish(world_digest(world), error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    return 0;
}
