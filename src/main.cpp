// The entry function: runs the game and returns its exit status.
#include "app.h"
#include "error_output.h"

int main()
{
    int status = run_game();
    // On Windows without a standard error stream, the start-up errors are
    // shown now, after the window has gone, so the player sees why.
    show_held_errors();
    return status;
}
