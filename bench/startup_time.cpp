// The start-up probe: the real game, ending with the time of its first frame on the screen.
// The game with a probe on its first frame: when the first buffer swap has
// returned, that is when the first composed frame is on the screen, it prints
// the wall-clock time in nanoseconds since the epoch and ends at once. Until
// then it runs exactly the game's own start-up and first loop pass.
//
// The link wraps glfwSwapBuffers (-Wl,--wrap), so the game's own call to it
// lands here first; nothing in the game is changed.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/app.h"

struct GLFWwindow;

extern "C" void __real_glfwSwapBuffers(GLFWwindow* window);

extern "C" void __wrap_glfwSwapBuffers(GLFWwindow* window)
{
    __real_glfwSwapBuffers(window);
    auto now = std::chrono::system_clock::now().time_since_epoch();
    std::printf("first_frame_ns %lld\n", static_cast<long long>(std::chrono::nanoseconds(now).count()));
    std::fflush(stdout);
    std::_Exit(0);
}

int main()
{
    return run_game();
}
