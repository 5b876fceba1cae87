// Where the window opens: the largest whole multiple of 320 x 240 (the 4:3
// tube) whose frame, title bar and borders included, fits the display's usable
// area, centred in it.
#pragma once

struct ScreenArea {
    int x, y, width, height;
};

struct FrameBorders {
    int top, left, bottom, right;
};

// The window's inside: its position and size.
struct WindowPlacement {
    int x, y, width, height;
};

// A title bar's height, assumed before the window manager has told it.
constexpr int assumed_title_bar = 32;

// An area too small for 320 x 240 gets the largest 4:3 inside that fits
// (never below 4 x 3); an unknown area (no width or height) gets 960 x 720.
WindowPlacement window_placement(ScreenArea usable, FrameBorders borders);
