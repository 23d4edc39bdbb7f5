// The entry function: standard streams and signals first, then the command line, then the game.
#include <cstdio>

#include "app.h"
#include "controls.h"
#include "error_output.h"
#include "options.h"
#include "process.h"

namespace {

int run(const CommandLine& line)
{
    switch (line.action) {
    case ProgramAction::show_help: std::printf("%s\n%s", options_help().c_str(), controls_help); return 0;
    case ProgramAction::show_version: std::fputs(version_line().c_str(), stdout); return 0;
    case ProgramAction::usage_error: print_error(usage_error_line(line)); return 2;
    case ProgramAction::play: break;
    }
    return run_game(line.game);
}

} // namespace

int main(int argc, char** argv)
{
    open_standard_streams();
    catch_stop_requests();
    int status = run(parse_command_line(argc, argv));
    // On Windows without a standard error stream, the errors are shown now,
    // after the window has gone, so the player sees why.
    show_held_errors();
    return status;
}
