// The entry function: streams and signals, then the command line: play, verify, help or version.
#include <chrono>
#include <string>

#include "app/app.h"
#include "app/controls.h"
#include "app/options.h"
#include "app/verify_progress.h"
#include "base/printable.h"
#include "platform/error_output.h"
#include "platform/process.h"
#include "replay/verify.h"

namespace {

double clock_seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The one line of the verdict on standard output; status 0 when the digests
// agree (or the recording, cut short, holds none), 1 when they differ, the
// file is not a good recording or the line cannot be written. A stop request
// ends the playing within a millisecond, with 128 + the signal's number.
int verify(const CommandLine& line)
{
    VerifyProgress progress;
    progress.start(error_output_is_terminal(), clock_seconds());
    Verification result;
    std::string error;
    bool read = verify_recording(line.verify_file, result, error, [&](std::uint64_t played, std::uint64_t total) {
        if (stop_signal() != 0) return false;
        // Ctrl-Z: stopped here, until continued.
        if (terminal_stop_signal() != 0) stop_for_terminal();
        progress.update(played, total, clock_seconds());
        return true;
    });
    progress.erase();
    const std::string name = printable(line.verify_file);
    if (!read) {
        print_error(name + ": " + error + "\n");
        return 1;
    }
    if (result.stopped) {
        print_error(name + ": stopped after " + std::to_string(result.ticks) + " of " +
                    std::to_string(result.total_ticks) + " ticks, without a verdict\n");
        return stop_exit_status();
    }
    if (!print_output(verification_line(line.verify_file, result))) return 1;
    if (stop_signal() != 0) return stop_exit_status();
    return result.passed() ? 0 : 1;
}

int run(const CommandLine& line)
{
    switch (line.action) {
    case ProgramAction::show_help: return print_output(options_help() + "\n" + controls_help) ? 0 : 1;
    case ProgramAction::show_version: return print_output(version_line()) ? 0 : 1;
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
