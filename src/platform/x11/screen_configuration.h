// What every CRTC of the screen shows, as RandR tells it: read, put back, carried as bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

// What one CRTC shows: a mode at a place, turned, on some outputs.
struct CrtcConfig {
    RRCrtc crtc = 0;
    RRMode mode = 0;
    int x = 0;
    int y = 0;
    Rotation rotation = 0;
    std::vector<RROutput> outputs;

    bool operator==(const CrtcConfig&) const = default;
};

using ScreenConfiguration = std::vector<CrtcConfig>;

// The configuration in force on the display's default screen; empty when RandR cannot tell.
ScreenConfiguration read_screen_configuration(Display* display);

// Sets back every CRTC that shows something else than it did, and waits
// until the server has done it.
void put_back_screen_configuration(Display* display, const ScreenConfiguration& saved);

// The configuration as bytes, for the crash watcher's pipe and the record
// that other games read (desktop_record.h): a count, then for each CRTC its
// fixed part and its outputs. The games and their watchers are one program,
// so the bytes need no other form; a message cut short or malformed reads
// as none.
std::vector<std::uint8_t> configuration_bytes(const ScreenConfiguration& configuration);
std::optional<ScreenConfiguration> read_configuration_bytes(std::span<const std::uint8_t> bytes);

// The desktop's configuration as this game took it (desktop_watch.h):
// another running game's record of it, else the one in force when the game
// began to watch; empty before.
const ScreenConfiguration& desktop_screen_configuration();
