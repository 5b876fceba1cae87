// Frame presentation: the motion blur against the history buffer, then the
// copy or conversion of the frame into the current mode's display memory.
#pragma once
#include <cstdint>

#include "raster/frame.h"

// Shows the finished frame in the current display mode through its entry in
// the mode table (nothing in mode 8 or for a number without an entry). With
// two or more blur passes the frame itself is averaged into. Ends with the
// frame service point, where the monitor is refreshed.
void present_frame(FrameBuffer frame);

// Mode 3: frame row i goes to screen line 2i of a line 2 * width pixels apart;
// the odd screen lines are not written.
void present_tv_copy(const uint16_t* frame, uint16_t* screen, int32_t width, int32_t height);

// Modes 1 and 2: the four VGA planes, one sweep per plane. Interlaced (mode 1)
// puts planes 1 and 3 one screen line lower.
void present_fake_colour(const uint16_t* frame, bool interlaced);

// Writes the 399 channel lines of one plane: line j shows channel j mod 3 of
// frame row j / 2, as palette indices at the even addresses of a 160-byte line.
// source is the frame plus the plane number in pixels; the frame is 320 wide.
void fake_plane_lines(const uint16_t* source, uint8_t* destination);

// The fast form used by present_fake_colour: all four planes of a 320 x 200
// frame at once, each as 399 x 80 bytes, line after line, the values that go
// to the even addresses of 399 plane lines.
void fake_colour_planes(const uint16_t* frame, uint8_t* const planes[4]);

// Mode 6: every pixel becomes a 2 x 2 cell of dots of value on or 0 (blue top
// left, green top right, red bottom left; bottom right is not written).
void render_monochrome(const uint16_t* frame, uint8_t* destination, int32_t width, int32_t height,
                       uint8_t on);
