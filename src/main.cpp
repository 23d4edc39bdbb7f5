// The entry function: the command line, then the game, or the verification of a recording without a window.
#include <cstdio>

#include "app.h"
#include "options.h"
#include "verify.h"

int main(int argc, char** argv)
{
    CommandLine line = parse_command_line(argc, argv);
    switch (line.action) {
    case ProgramAction::usage_error: std::fputs(usage_error_line(line).c_str(), stderr); return 2;
    case ProgramAction::verify: return verify_recording(line.verify_file);
    case ProgramAction::play: break;
    }
    return run_game(line.game);
}
