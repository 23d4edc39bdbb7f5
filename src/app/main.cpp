// The entry function: streams and signals, then the command line: play, verify, help or version.
#include <cstdio>
#include <string>

#include "app/app.h"
#include "app/controls.h"
#include "app/options.h"
#include "platform/error_output.h"
#include "platform/process.h"
#include "replay/verify.h"

namespace {

// The one line of the verdict on standard output; status 0 when the digests
// agree (or the recording, cut short, holds none), 1 when they differ or the
// file is not a good recording.
int verify(const CommandLine& line)
{
    Verification result;
    std::string error;
    if (!verify_recording(line.verify_file, result, error)) {
        print_error(line.verify_file + ": " + error + "\n");
        return 1;
    }
    std::fputs(verification_line(line.verify_file, result).c_str(), stdout);
    return result.passed() ? 0 : 1;
}

int run(const CommandLine& line)
{
    switch (line.action) {
    case ProgramAction::show_help: print_output(options_help() + "\n" + controls_help); return 0;
    case ProgramAction::show_version: print_output(version_line()); return 0;
    case ProgramAction::usage_error: print_error(usage_error_line(line)); return 2;
    case ProgramAction::verify: return verify(line);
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
