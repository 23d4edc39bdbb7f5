// The window layer in a browser: the page's canvas and its WebGL context, keys, gamepads, clock.
#include "platform/window.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/kept_presses.h"
#include "platform/pad_state.h"
#include "platform/web/page.h"

namespace {

// The page's canvas (web/index.html).
constexpr const char* canvas = "#canvas";

// The keys the game asks for, by the key's place on the keyboard (the DOM's
// KeyboardEvent.code), as the desktop's window library names keys by their
// place too: X is the key that a US layout labels X.
struct GameKey {
    const char* code;
    int key;
};
constexpr GameKey game_keys[] = {{"KeyX", KEY_X},          {"Escape", KEY_ESCAPE},   {"ArrowRight", KEY_RIGHT},
                                 {"ArrowLeft", KEY_LEFT}, {"ArrowDown", KEY_DOWN}, {"ArrowUp", KEY_UP},
                                 {"KeyM", KEY_M}};
constexpr int game_key_count = static_cast<int>(std::size(game_keys));

// Everything the window layer knows, from window_init to window_terminate.
// The page's callbacks reach it through their user data.
struct PageWindow {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    // The size the description asked for, and the canvas's drawing buffer.
    PixelSize picture;
    PixelSize framebuffer;
    bool hidden_since_asked = false;
    // The browser's gamepads as last read; asking for them without a reading
    // that succeeded would fail (and a browser without the Gamepad API has none).
    bool gamepads_read = false;
    // By the key's place in game_keys.
    bool held[game_key_count] = {};
    KeptPresses<game_key_count> presses;
};

// Made by window_init, ended by window_terminate; null before and after.
std::unique_ptr<PageWindow> layer;

// The gamepad's buttons in the window layer's order (PadState), as the
// browser's standard mapping numbers them: A, B, X, Y, the bumpers, back,
// start, guide, the thumb buttons, then the d-pad up, right, down and left.
constexpr int standard_buttons[] = {0, 1, 2, 3, 4, 5, 8, 9, 16, 10, 11, 12, 15, 13, 14};
static_assert(std::size(standard_buttons) == PadState::button_count);
// The sticks are the standard mapping's axes 0 to 3, as in PadState; the
// triggers are its buttons 6 and 7, pulled from 0 to 1, and PadState's
// axes 4 and 5, from -1 to 1.
constexpr int standard_stick_axes = 4;
constexpr int pad_left_trigger = 4;
static_assert(pad_right_trigger == pad_left_trigger + 1);
constexpr int standard_left_trigger = 6;
constexpr int standard_right_trigger = 7;

// A game key goes down for the game only on its own: with Alt, Ctrl, Meta
// or Shift it is the browser's (Alt+Left goes back, Shift+arrows select,
// Ctrl+X cuts). Its release is the game's whatever is held by then, so
// that no key stays down; only a plain one is taken from the browser.
EM_BOOL key_changed(int event_type, const EmscriptenKeyboardEvent* event, void* user_data)
{
    PageWindow& state = *static_cast<PageWindow*>(user_data);
    const bool plain = !event->altKey && !event->ctrlKey && !event->metaKey && !event->shiftKey;
    const bool down = event_type == EMSCRIPTEN_EVENT_KEYDOWN;
    for (int i = 0; i < game_key_count; ++i) {
        if (std::strcmp(event->code, game_keys[i].code) != 0) continue;
        if (down && !plain) return EM_FALSE;
        state.held[i] = down;
        if (down) state.presses.note_press(i);
        // Taken by the game: the arrows do not scroll the page.
        return plain ? EM_TRUE : EM_FALSE;
    }
    // The page's own keys (F for full screen, Tab) and the browser's (F11) are left to them.
    return EM_FALSE;
}

// A page that loses the keyboard hears no key go up: as the desktop's window
// library does, every key counts as released.
EM_BOOL focus_lost(int, const EmscriptenFocusEvent*, void* user_data)
{
    PageWindow& state = *static_cast<PageWindow*>(user_data);
    std::fill(std::begin(state.held), std::end(state.held), false);
    return EM_FALSE;
}

EM_BOOL visibility_changed(int, const EmscriptenVisibilityChangeEvent* event, void* user_data)
{
    if (event->hidden) static_cast<PageWindow*>(user_data)->hidden_since_asked = true;
    return EM_FALSE;
}

// The device pixels of the canvas's box as the page last measured them
// (web/page.js, Module.canvasPixels); none while it has not.
EM_JS(void, measured_canvas_pixels, (int* width, int* height), {
    const measured = Module.canvasPixels;
    HEAP32[width >> 2] = measured ? measured.width : 0;
    HEAP32[height >> 2] = measured ? measured.height : 0;
});

bool listen_to_the_page(PageWindow& state)
{
    return emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &state, EM_TRUE, key_changed) ==
               EMSCRIPTEN_RESULT_SUCCESS &&
           emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &state, EM_TRUE, key_changed) ==
               EMSCRIPTEN_RESULT_SUCCESS &&
           emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, &state, EM_FALSE, focus_lost) ==
               EMSCRIPTEN_RESULT_SUCCESS &&
           emscripten_set_visibilitychange_callback(&state, EM_FALSE, visibility_changed) ==
               EMSCRIPTEN_RESULT_SUCCESS;
}

// The gamepads as they are now, for the ticks of the next frame.
void read_gamepads(PageWindow& state)
{
    state.gamepads_read = emscripten_sample_gamepad_data() == EMSCRIPTEN_RESULT_SUCCESS;
}

double button_value(const EmscriptenGamepadEvent& state, int button)
{
    return button < state.numButtons ? state.analogButton[button] : 0.0;
}

} // namespace

// Under node there is no page: the library cannot start, as the desktop's
// cannot without a display.
bool window_init()
{
    if (EM_ASM_INT({ return typeof document !== 'undefined'; }) == 0) return false;
    layer = std::make_unique<PageWindow>();
    return true;
}

// The context is WebGL 1, whatever version the description asks for: the
// entry-point table over it (webgl_table.cpp) answers for the version. Full
// screen is the page's, asked for by the player (a browser allows it only
// on a key press or a click): the window is the canvas, whatever the
// description says.
bool window_open(const WindowDesc& desc)
{
    if (layer == nullptr ||
        emscripten_set_canvas_element_size(canvas, desc.width, desc.height) != EMSCRIPTEN_RESULT_SUCCESS)
        return false;
    PageWindow& state = *layer;
    state.picture = {desc.width, desc.height};
    state.framebuffer = state.picture;
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = desc.alpha_bits > 0;
    attributes.depth = desc.depth_bits > 0;
    attributes.stencil = desc.stencil_bits > 0;
    attributes.antialias = EM_FALSE;
    attributes.majorVersion = 1;
    attributes.minorVersion = 0;
    state.context = emscripten_webgl_create_context(canvas, &attributes);
    if (state.context <= 0) {
        state.context = 0;
        return false;
    }
    state.hidden_since_asked = false;
    read_gamepads(state);
    return emscripten_webgl_make_context_current(state.context) == EMSCRIPTEN_RESULT_SUCCESS &&
           listen_to_the_page(state);
}

// The canvas is part of the page: no window manager keeps it from showing
// (a hidden tab only gets no frames, window_was_hidden).
bool window_shown()
{
    return true;
}

// The page scales the canvas to whatever room there is.
bool window_fits_screen()
{
    return true;
}

// The canvas's drawing buffer is made exactly the device pixels of its box,
// so the browser shows it pixel for pixel, and the picture is placed in it
// as on the desktop (render/present.h). Resized here, as a frame begins
// (a resize clears the drawing buffer).
PictureArea window_picture_area()
{
    if (layer == nullptr) return {};
    PageWindow& state = *layer;
    PixelSize measured;
    measured_canvas_pixels(&measured.width, &measured.height);
    if (measured.width > 0 && measured.height > 0 && measured != state.framebuffer &&
        emscripten_set_canvas_element_size(canvas, measured.width, measured.height) == EMSCRIPTEN_RESULT_SUCCESS)
        state.framebuffer = measured;
    return place_picture(state.picture, state.framebuffer, state.framebuffer);
}

// The browser calls the frames once a display refresh.
void window_swap_interval(int) {}

// The browser shows the picture once the frame returns. The gamepads are
// read now, as the desktop reads its events after the swap.
void window_swap_buffers()
{
    window_poll_events();
}

void window_poll_events()
{
    if (layer != nullptr) read_gamepads(*layer);
}

// Nothing waits in a page: the browser calls the frames.
void window_wait_events(double) {}

// The browser may take the context back (a GPU reset, too many contexts):
// nothing drawn shows from then on, and the window counts as closed until
// the browser gives it back (web/page.js).
bool window_is_open()
{
    return layer != nullptr && layer->context != 0 && !emscripten_is_webgl_context_lost(layer->context);
}

// A page that no one sees gets no animation frames from the browser.
bool window_covered()
{
    return false;
}

bool window_iconified()
{
    EmscriptenVisibilityChangeEvent status;
    return emscripten_get_visibility_status(&status) == EMSCRIPTEN_RESULT_SUCCESS && status.hidden;
}

bool window_was_hidden()
{
    return layer != nullptr && std::exchange(layer->hidden_since_asked, false);
}

// The browser does not say.
int window_refresh_rate()
{
    return 0;
}

int window_get_key(int key)
{
    if (layer == nullptr) return 0;
    for (int i = 0; i < game_key_count; ++i)
        if (game_keys[i].key == key) return layer->presses.ask(i, layer->held[i]);
    return 0;
}

// Pads the browser maps to its standard layout, as the desktop's window
// library takes pads it has a standard mapping for.
bool window_gamepad(int index, PadState& pad)
{
    EmscriptenGamepadEvent state;
    if (layer == nullptr || !layer->gamepads_read || index >= emscripten_get_num_gamepads() ||
        emscripten_get_gamepad_status(index, &state) != EMSCRIPTEN_RESULT_SUCCESS || !state.connected ||
        std::strcmp(state.mapping, "standard") != 0)
        return false;
    for (int i = 0; i < PadState::button_count; ++i)
        pad.buttons[i] = standard_buttons[i] < state.numButtons && state.digitalButton[standard_buttons[i]] ? 1 : 0;
    for (int i = 0; i < standard_stick_axes; ++i)
        pad.axes[i] = i < state.numAxes ? static_cast<float>(state.axis[i]) : 0.0f;
    pad.axes[pad_left_trigger] = static_cast<float>(button_value(state, standard_left_trigger) * 2.0 - 1.0);
    pad.axes[pad_right_trigger] = static_cast<float>(button_value(state, standard_right_trigger) * 2.0 - 1.0);
    return true;
}

// performance.now(): milliseconds since the page began, never going back.
double window_get_time()
{
    return emscripten_get_now() / 1000.0;
}

void window_close()
{
    emscripten_html5_remove_all_event_listeners();
    if (layer == nullptr) return;
    if (layer->context != 0) emscripten_webgl_destroy_context(layer->context);
    layer->context = 0;
}

void window_terminate()
{
    window_close();
    layer.reset();
}
