// The entry function: standard streams and signals first, then the command line, then the game.
#include <cstdio>

#include "app.h"
#include "controls.h"
#include "options.h"
#include "process.h"

int main(int argc, char** argv)
{
    open_standard_streams();
    catch_stop_requests();
    CommandLine line = parse_command_line(argc, argv);
    switch (line.action) {
    case ProgramAction::show_help:
        std::printf("%s\n%s", options_help().c_str(), controls_help);
        return 0;
    case ProgramAction::show_version: std::fputs(version_line().c_str(), stdout); return 0;
    case ProgramAction::usage_error: std::fputs(usage_error_line(line).c_str(), stderr); return 2;
    case ProgramAction::play: break;
    }
    return run_game(line.game);
}
