// The window layer over GLFW 3: opening the window, swapping, keys, the clock, and terminating on every way out.
#include "window.h"

#include <cstdlib>

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

static_assert(KEY_X == GLFW_KEY_X);
static_assert(KEY_ESCAPE == GLFW_KEY_ESCAPE);
static_assert(KEY_RIGHT == GLFW_KEY_RIGHT);
static_assert(KEY_LEFT == GLFW_KEY_LEFT);
static_assert(KEY_DOWN == GLFW_KEY_DOWN);
static_assert(KEY_UP == GLFW_KEY_UP);

namespace {

GLFWwindow* window = nullptr;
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

bool window_open(const WindowDesc& desc)
{
    glfwDefaultWindowHints();
    glfwWindowHint(GLFW_CONTEXT_VERSION_MAJOR, desc.gl_major);
    glfwWindowHint(GLFW_CONTEXT_VERSION_MINOR, desc.gl_minor);
    glfwWindowHint(GLFW_RESIZABLE, desc.resizable ? GLFW_TRUE : GLFW_FALSE);
    // Full-screen windows have no border anyway; this also holds when one
    // falls back to a plain window (keep_asked_size).
    glfwWindowHint(GLFW_DECORATED, GLFW_FALSE);
    glfwWindowHint(GLFW_REFRESH_RATE, desc.refresh_rate > 0 ? desc.refresh_rate : GLFW_DONT_CARE);
    glfwWindowHint(GLFW_RED_BITS, desc.red_bits);
    glfwWindowHint(GLFW_GREEN_BITS, desc.green_bits);
    glfwWindowHint(GLFW_BLUE_BITS, desc.blue_bits);
    glfwWindowHint(GLFW_ALPHA_BITS, desc.alpha_bits);
    glfwWindowHint(GLFW_DEPTH_BITS, desc.depth_bits);
    glfwWindowHint(GLFW_STENCIL_BITS, desc.stencil_bits);

    GLFWmonitor* monitor = desc.fullscreen ? glfwGetPrimaryMonitor() : nullptr;
    window = glfwCreateWindow(desc.width, desc.height, desc.title, monitor, nullptr);
    if (window == nullptr) return false;
    if (monitor != nullptr) keep_asked_size(monitor, desc.width, desc.height);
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
