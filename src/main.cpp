// The entry function: the command line, then the game, or the verification of a recording without a window.
#include <string>

#include "app.h"
#include "error_output.h"
#include "options.h"
#include "verify.h"

namespace {

int run(const CommandLine& line)
{
    switch (line.action) {
    case ProgramAction::usage_error: print_error(usage_error_line(line)); return 2;
    case ProgramAction::verify: break;
    case ProgramAction::play: return run_game(line.game);
    }
    std::string error;
    int status = verify_recording(line.verify_file, error);
    if (!error.empty()) print_error(error + "\n");
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    int status = run(parse_command_line(argc, argv));
    // On Windows without a standard error stream, the errors are shown now,
    // after the window has gone, so the player sees why.
    show_held_errors();
    return status;
}
