#include "app.h"

int main()
{
    return run_game();
}
