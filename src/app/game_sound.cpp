// Sound between the ticks and the picture: the mute key, the frame's sounds, the one line when there is none.
#include "app/game_sound.h"

#include <string>

#include "platform/error_output.h"
#include "platform/window.h"

void GameSound::start(const GameState& world, bool muted)
{
    listener.reserve_for(world);
    player.start(muted);
}

void GameSound::play_frame()
{
    bool down = window_get_key(KEY_M) == 1;
    if (down && !mute_key_down) player.set_muted(!player.muted);
    mute_key_down = down;
    player.play(frame);
    frame.clear();
    if (!player.failure.empty() && !failure_told) {
        print_error("No sound: " + player.failure + ".\n");
        failure_told = true;
    }
}
