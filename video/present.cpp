// present_frame: the motion blur against the history buffer, then the copy or
// conversion of the current display mode.
#include "video/present.h"

#include <cstring>

#include "platform/cpu.h"
#include "raster/geometry.h"
#include "raster/kernels.h"
#include "video/display_modes.h"
#include "video/hercules_renderer.h"
#include "video/text_renderer.h"

void present_frame(FrameBuffer frame) {
    const int32_t count = geometry.pixel_count;
    const size_t bytes = count > 0 ? static_cast<size_t>(count) * 2 : 0;

    // The history starts as the frame itself, so the blur starts without a
    // flash of old content.
    if (video.blur_passes >= 1 && video.previous_blur_passes == 0) std::memcpy(video.dbuf, frame, bytes);

    int32_t n = video.blur_passes;
    while (n > 1) {
        average_565(frame, video.dbuf, frame, count);
        --n;
    }

    const uint8_t mode = video.display_mode;
    if (mode == 0 || mode == 5) {
        uint16_t* screen = reinterpret_cast<uint16_t*>(video.display_memory);
        if (n == 0)
            std::memcpy(screen, frame, bytes);
        else
            average_565_dual(frame, video.dbuf, screen, video.dbuf, count);
    } else {
        if (n == 1) average_565(frame, video.dbuf, video.dbuf, count);
        switch (mode) {
            case 1: present_fake_colour(frame, true); break;
            case 2: present_fake_colour(frame, false); break;
            case 3:
                present_tv_copy(frame, reinterpret_cast<uint16_t*>(video.display_memory), geometry.width,
                                geometry.height);
                break;
            case 4: render_text_cells(frame, video.text_cell_table); break;
            case 6: render_monochrome(frame, video.display_memory, geometry.width, geometry.height, 15); break;
            case 7: render_hercules(frame); break;
            default: break;
        }
    }

    video.previous_blur_passes = video.blur_passes;
    service_point(ServicePoint::frame);
}
