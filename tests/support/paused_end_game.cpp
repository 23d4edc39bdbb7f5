// The game with its recording paused at a step on request, for the real-window tests that kill it there.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/app.h"
#include "app/options.h"
#include "platform/error_output.h"
#include "platform/process.h"
#include "support/writer_steps.h"

// The game as main.cpp starts it, playing and recording alone. At the step
// of its recording that SHIELDFALL_PAUSE_AT names (support/writer_steps.h)
// it says "paused at STEP" on standard error and waits there until it is
// killed; a stop request does not end the wait.
int main(int argc, char** argv)
{
    open_standard_streams();
    catch_stop_requests();
    const CommandLine line = parse_command_line(argc, argv);
    if (line.action != ProgramAction::play) return 2;
    const char* paused_at = std::getenv("SHIELDFALL_PAUSE_AT");
    WriterTestHooks hooks;
    hooks.at_step = [paused_at](WriterStep step) {
        if (paused_at == nullptr || step_name(step) != paused_at) return;
        print_error("paused at " + std::string(paused_at) + "\n");
        for (;;) pause();
    };
    return run_game(line.game, hooks);
}
