#include <cstdint>
#include <string>

#include "check.h"
#include "replay.h"

namespace {

// Playing back is checked up to this many ticks; a few bytes can claim
// billions, which only measures the decoder's speed.
constexpr std::uint64_t most_ticks_played = 1000000;

} // namespace

// The recording check on arbitrary bytes, read as a complete file and as a
// partial one: it accepts or names what is wrong in one line, and what it
// accepts plays back exactly its ticks, each within the five controls,
// without reading past the blocks it counted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (bool partial : {false, true}) {
        Recording recording;
        recording.bytes.assign(data, data + size);
        std::string error;
        bool accepted = check_recording(recording, partial, error);
        CHECK(accepted == error.empty());
        CHECK(error.find('\n') == std::string::npos);
        if (!accepted) continue;
        CHECK(recording.ticks <= max_recording_ticks);
        CHECK(partial || recording.complete);
        CHECK(recording.ticks <= recording.blocks * max_block_ticks);
        if (recording.ticks > most_ticks_played) continue;

        ReplayCursor cursor(recording);
        std::uint64_t played = 0;
        while (!cursor.done()) {
            CHECK(cursor.next() <= 31u);
            CHECK(cursor.pos <= size);
            ++played;
        }
        CHECK(played == recording.ticks);
    }
    return 0;
}
