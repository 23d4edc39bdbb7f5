// sound_check RECORDING CAPTURE RATE (s16 | f32): a capture of a recording's replay against the world's events.
// Prints what does not hold and ends with status 1, or prints the number of
// events heard and ends with status 0. The web suite checks the page's
// capture with it, as the real-window suite checks the desktop's.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay/recording.h"
#include "support/sound_check.h"

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: sound_check RECORDING CAPTURE RATE (s16 | f32)\n");
        return 2;
    }
    Recording recording;
    std::string error;
    if (!load_recording(argv[1], recording, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    std::string problems;
    std::vector<WorldEvent> events = world_events(recording, problems);
    Capture capture = read_capture(argv[2], std::atoi(argv[3]), argv[4]);
    problems += check_capture(events, capture);
    if (!problems.empty()) {
        std::fputs(problems.c_str(), stdout);
        return 1;
    }
    std::printf("%zu events heard in %.1f s\n", events.size(), capture.seconds());
    return 0;
}
