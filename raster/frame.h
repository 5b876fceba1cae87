// The frame: RGB565 pixels of the screen geometry's size, row-major, rows packed,
// so pixel (x, y) is element y * geometry.width + x. A frame is just the address
// of its first pixel; its block comes from the memory table.
#pragma once
#include <cstdint>

using FrameBuffer = uint16_t*;
