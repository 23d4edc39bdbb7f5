// sound_check RECORDING CAPTURE RATE (s16 | f32): a capture of a recording's replay against the world's events.
// Prints what does not hold and ends with status 1, or prints the number of
// events heard and ends with status 0. The web suite checks the page's
// capture with it, as the real-window suite checks the desktop's.
// sound_check waves FILE...: the number of 16-bit samples and their XXH64 of
// each file, a line each, as tests/data/sound-waves.txt lists the waves: the
// web suite's check of the page's buffers.
#include <xxhash.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "replay/recording.h"
#include "support/sound_check.h"

namespace {

int print_waves(int count, char** files)
{
    for (int i = 0; i < count; ++i) {
        std::ifstream in(files[i], std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.is_open() || in.bad()) {
            std::fprintf(stderr, "%s: cannot be read\n", files[i]);
            return 1;
        }
        std::printf("%zu %016llx\n", bytes.size() / 2,
                    static_cast<unsigned long long>(XXH64(bytes.data(), bytes.size(), 0)));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::string(argv[1]) == "waves") return print_waves(argc - 2, argv + 2);
    if (argc != 5) {
        std::fprintf(stderr, "usage: sound_check RECORDING CAPTURE RATE (s16 | f32) | sound_check waves FILE...\n");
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
