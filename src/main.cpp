// The entry function: runs the game and returns its exit status.
#include "app.h"

int main()
{
    return run_game();
}
