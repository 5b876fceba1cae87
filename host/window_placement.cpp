/*
 * Chooses the inside size first and then centres it with its borders, returning the inside's
 * corner and not the frame's.
 */
#include "host/window_placement.h"

#include <algorithm>

WindowPlacement window_placement(ScreenArea usable, FrameBorders borders) {
    if (usable.width <= 0 || usable.height <= 0) return {usable.x, usable.y, 960, 720};
    const int room_w = usable.width - borders.left - borders.right;
    const int room_h = usable.height - borders.top - borders.bottom;
    // A 1920 x 1080 area with a 32-pixel top border leaves 1920 x 1048, so min(6, 4) gives 1280 x
    // 960.
    const int scale = std::min(room_w / 320, room_h / 240);
    WindowPlacement p{};
    if (scale >= 1) {
        p.width = 320 * scale;
        p.height = 240 * scale;
    } else {
        const int unit = std::max(1, std::min(room_w / 4, room_h / 3));
        p.width = 4 * unit;
        p.height = 3 * unit;
    }
    const int frame_w = p.width + borders.left + borders.right;
    const int frame_h = p.height + borders.top + borders.bottom;
    // A frame larger than the area starts at the area's corner.
    p.x = usable.x + std::max(0, (usable.width - frame_w) / 2) + borders.left;
    p.y = usable.y + std::max(0, (usable.height - frame_h) / 2) + borders.top;
    return p;
}
