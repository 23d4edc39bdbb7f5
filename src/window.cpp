#include "window.h"

#include <cstdlib>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace {

GLFWwindow* window = nullptr;
WindowHints pending_hints;
bool terminated = false;

// A full-screen window changes the video mode, which GLFW restores only in
// glfwTerminate: make sure that runs on every way out of the process.
void terminate_at_exit()
{
    window_terminate();
}

// A monitor that cannot switch to the asked size (a virtual display with one
// fixed mode, say) leaves a full-screen window at the monitor's own size,
// with the 640 x 480 viewport in its bottom-left corner. A borderless window
// of the asked size over the monitor's top-left corner shows the whole
// picture instead.
void keep_asked_size(GLFWmonitor* monitor, int width, int height)
{
    int framebuffer_width = 0;
    int framebuffer_height = 0;
    glfwGetFramebufferSize(window, &framebuffer_width, &framebuffer_height);
    if (framebuffer_width == width && framebuffer_height == height) return;
    int x = 0;
    int y = 0;
    glfwGetMonitorPos(monitor, &x, &y);
    glfwSetWindowMonitor(window, nullptr, x, y, width, height, GLFW_DONT_CARE);
}

} // namespace

bool window_init()
{
    if (glfwInit() != GLFW_TRUE) return false;
    static bool registered = false;
    if (!registered) registered = std::atexit(terminate_at_exit) == 0;
    return true;
}

void window_hint(const WindowHints& hints)
{
    pending_hints = hints;
}

bool window_open(const WindowMode& mode)
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, pending_hints.gl_major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, pending_hints.gl_minor);
    glfwWindowHint(GLFW_RESIZABLE, pending_hints.no_resize ? GLFW_FALSE : GLFW_TRUE);
    // Full-screen windows have no border anyway; this also holds when one
    // falls back to a plain window (keep_asked_size).
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_REFRESH_RATE, pending_hints.refresh_rate > 0 ? pending_hints.refresh_rate
                                                                     : GLFW_DONT_CARE);
    glfwWindowHint(GLFW_RED_BITS, mode.red_bits);
    glfwWindowHint(GLFW_GREEN_BITS, mode.green_bits);
    glfwWindowHint(GLFW_BLUE_BITS, mode.blue_bits);
    glfwWindowHint(GLFW_ALPHA_BITS, mode.alpha_bits);
    glfwWindowHint(GLFW_DEPTH_BITS, mode.depth_bits);
    glfwWindowHint(GLFW_STENCIL_BITS, mode.stencil_bits);

    GLFWmonitor* monitor = mode.fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    window = glfwCreateWindow(mode.width, mode.height, "shieldfall", monitor, nullptr);
    if (window == nullptr) return false;
    if (monitor != nullptr) keep_asked_size(monitor, mode.width, mode.height);
    glfwMakeContextCurrent(window);
    return true;
}

void window_swap_interval(int interval)
{
    glfwSwapInterval(interval);
}

void window_swap_buffers()
{
    glfwSwapBuffers(window);
    glfwPollEvents();
}

bool window_is_open()
{
    return window != nullptr && !glfwWindowShouldClose(window);
}

int window_get_key(int key)
{
    return window != nullptr && glfwGetKey(window, key) == GLFW_PRESS ? 1 : 0;
}

double window_get_time()
{
    return glfwGetTime();
}

void window_close()
{
    if (window != nullptr) glfwDestroyWindow(window);
    window = nullptr;
}

void window_terminate()
{
    window = nullptr;
    terminated = true;
    glfwTerminate();
}

bool window_terminated()
{
    return terminated;
}
