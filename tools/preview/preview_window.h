// The preview's window: the picture at 4:3, the timeline bar of the orders
// with their scenes, and the status line under it (never in the picture);
// keys and clicks become the player's commands. Its sound device plays the
// show's sound, and its clock is the show's.
#pragma once
#include <string>

#include "tools/preview/preview_player.h"

// Opens the window and the sound device (no sound device: the wall clock)
// and fills in the front; each poll also calls also(). False with the reason
// when there is no window to be had.
bool preview_window_open(PreviewFront* front, void (*also)(), std::string* error);
void preview_window_close();
// A line shown after the status line until the next one (a content error;
// "" clears it).
void preview_window_note(const std::string& text);
