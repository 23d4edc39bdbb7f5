// The screen as xrandr, xdotool, xwininfo and xprop report it.
#include "x_screen.h"

#include <gtest/gtest.h>

#include <sstream>

#include "game_harness.h"

// Runs the X command-line tools as child processes against the display in DISPLAY and picks values
// out of the text they print. Nothing is kept between calls, so each answer is a fresh look at the
// server, and waiting for a mode means asking again. Output without the expected text yields an
// empty string or a window that is not found.
std::string screen_mode()
{
    // "screen connected 640x480+0+0 0mm x 0mm", with "primary" before the size on some servers.
    std::istringstream lines(run_tool({"xrandr"}).out);
    for (std::string line; std::getline(lines, line);) {
        std::size_t at = line.find(" connected ");
        if (at == std::string::npos) continue;
        std::string geometry = line.substr(at + 11);
        if (geometry.starts_with("primary ")) geometry.erase(0, 8);
        // "640x480+0+0 0mm x 0mm" is cut at its first plus sign to "640x480".
        return geometry.substr(0, geometry.find('+'));
    }
    return {};
}

bool wait_for_mode(const std::string& mode)
{
    return holds_soon([&] { return screen_mode() == mode; });
}

void add_switchable_mode()
{
    // A pixel clock of 23.75 MHz over 800 x 500 texels, blanking included, gives 59.375 Hz.
    run_tool({"xrandr", "--newmode", "640x480_60", "23.75", "640", "664", "720", "800", "480", "483", "487", "500",
              "-hsync", "+vsync"});
    run_tool({"xrandr", "--addmode", "screen", "640x480_60"});
}

std::string focused_window_name()
{
    std::string name = run_tool({"xdotool", "getwindowfocus", "getwindowname"}).out;
    return name.substr(0, name.find('\n'));
}

bool wait_for_focus(const std::string& name)
{
    return holds_soon([&] { return focused_window_name() == name; });
}

std::string ViewableWindow::describe() const
{
    if (!found) return "no viewable window";
    std::ostringstream text;
    text << width << "x" << height << "+" << x << "+" << y << (full_screen_state ? " full screen" : "");
    return text.str();
}

ViewableWindow viewable_window(const std::string& name)
{
    // xdotool's search ends with status 1 when it finds nothing, and when
    // a window went while it looked (an X error): then it looks again.
    ProcessOutcome search;
    for (int attempt = 0; attempt < 5 && (attempt == 0 || search.err.find("X Error") != std::string::npos);
         ++attempt)
        search = run({.argv = {"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"},
                      .working_dir = {},
                      .env = {},
                      .out_path = artifact_path(".search.stdout"),
                      .err_path = artifact_path(".search.stderr")},
                     tool_timeout);
    std::string id = search.out.substr(0, search.out.find('\n'));
    ViewableWindow window;
    if (!search.exited_with(0) || id.empty()) return window;
    window.found = true;
    // xwininfo's absolute place, not xdotool's, which counts a window
    // manager's frame twice: "  Absolute upper-left X:  320\n ... Width: 1280\n".
    std::string info = run_tool({"xwininfo", "-id", id}).out;
    auto field = [&info](const std::string& label) {
        std::size_t at = info.find(label);
        int value = 0;
        if (at != std::string::npos) std::istringstream(info.substr(at + label.size())) >> value;
        return value;
    };
    window.x = field("Absolute upper-left X:");
    window.y = field("Absolute upper-left Y:");
    window.width = field("Width:");
    window.height = field("Height:");
    std::string state = run_tool({"xprop", "-id", id, "_NET_WM_STATE"}).out;
    window.full_screen_state = state.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos;
    return window;
}

bool window_iconic(const std::string& name)
{
    // "WM_STATE(WM_STATE):\n\t\twindow state: Iconic\n..."
    return run_tool({"xprop", "-name", name, "WM_STATE"}).out.find("window state: Iconic") != std::string::npos;
}
