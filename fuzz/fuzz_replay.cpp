// Fuzz target: the checked reading, play-back and compaction of arbitrary recording bytes.
#include <cstdint>
#include <string>

#include "base/check.h"
#include "replay/compaction.h"
#include "replay/cursor.h"
#include "replay/recording.h"

namespace {

// Playing back is checked up to this many ticks; a few bytes can claim
// billions, which only measures the decoder's speed.
constexpr std::uint64_t most_ticks_played = 1000000;

// A complete recording's compact form is a good recording of the same
// game's version, ticks and digest, in as few blocks as an hour each allows.
void check_compact_form(const Recording& recording)
{
    Recording compact;
    compact.bytes = compact_recording(recording);
    std::string error;
    CHECK(check_recording(compact, false, error));
    CHECK(compact.game_version() == recording.game_version());
    CHECK(compact.ticks == recording.ticks);
    CHECK(compact.digest == recording.digest);
    CHECK(compact.blocks == (recording.ticks + max_block_ticks - 1) / max_block_ticks);
    ReplayCursor original(recording), compacted(compact);
    while (!original.done()) CHECK(original.next() == compacted.next());
}

} // namespace

// The recording check on arbitrary bytes, read as a complete file and as a
// partial one: it accepts or names what is wrong in one line, and what it
// accepts plays back exactly its ticks, each within the five controls,
// without reading past the blocks it counted; and its compact form plays
// the same. A complete file reads the same under a partial file's name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Recording as_complete;
    bool complete_accepted = false;
    for (bool partial : {false, true}) {
        Recording recording;
        recording.bytes.assign(data, data + size);
        std::string error;
        bool accepted = check_recording(recording, partial, error);
        CHECK(accepted == error.empty());
        CHECK(error.find('\n') == std::string::npos);
        if (!partial) {
            complete_accepted = accepted;
            as_complete = recording;
        } else if (complete_accepted) {
            CHECK(accepted && recording.complete && recording.ticks == as_complete.ticks &&
                  recording.digest == as_complete.digest);
        }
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
        if (recording.complete && !partial) check_compact_form(recording);
    }
    return 0;
}
