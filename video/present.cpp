// present_frame: the motion blur against the history buffer, then the copy or
// conversion of the current display mode (its entry in the mode table).
#include "video/present.h"

#include <cstring>

#include "machine/cpu.h"
#include "raster/geometry.h"
#include "raster/kernels.h"
#include "video/display_modes.h"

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

    const DisplayMode* mode = find_display_mode(video.display_mode);
    if (n == 1 && !(mode && mode->blend_on_copy)) average_565(frame, video.dbuf, video.dbuf, count);
    if (mode && mode->present) mode->present(frame, n);

    video.previous_blur_passes = video.blur_passes;
    service_point(ServicePoint::frame);
}
