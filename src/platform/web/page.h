// What a page adds to the window layer: telling the frames that it was hidden in between.
#pragma once

// The window layer in a browser (window.cpp beside this file) keeps the
// interface of platform/window.h; this is the one thing a page adds to it.
//
// A hidden page (another tab, a minimised browser) gets no frames at all, so
// no frame sees it hidden: true once after the page has been hidden since
// the last call, for the frame that follows to take the time since as no
// frame and nothing owed to the world.
bool window_was_hidden();
