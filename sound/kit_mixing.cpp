/*
 * Renders the module in chunks and stamps each with the position it ends in. A device output pulls
 * sound through kit_fill on its own thread. The silent output mixes only to advance the module,
 * while the offline one mixes into a backlog that music_kit_render copies out along its own
 * timeline. They share the kit's state: the fill and the render take its lock, the other functions
 * expect it held.
 */
#include "sound/kit_mixing.h"

#include <algorithm>

#include "sound/kit_state.h"
#include "sound/output_keeper.h"

void kit_mix(float* out, int64_t frames) {
    while (frames > 0) {
        int n = static_cast<int>(std::min<int64_t>(frames, kit_chunk_frames));
        float* dest = out ? out : kit.scratch.data();
        size_t got = openmpt_module_read_interleaved_float_stereo(kit.module, kit.rate, n, dest);
        // A short read is padded with silence, so the stream still advances n frames and the
        // stamps keep in step with it.
        if (got < static_cast<size_t>(n))
            std::fill(dest + got * 2, dest + static_cast<size_t>(n) * 2, 0.0f);
        // Pairs the chunk's first frame with the position read after mixing it, so this must come
        // before mixed moves on.
        stamp_push(kit.ring, kit.mixed,
                   static_cast<uint32_t>(std::max(0, openmpt_module_get_current_order(kit.module))),
                   static_cast<uint32_t>(std::max(0, openmpt_module_get_current_row(kit.module))));
        kit.mixed += n;
        frames -= n;
        if (out) out += static_cast<size_t>(n) * 2;
    }
}

namespace {

void mix_into_backlog(int64_t frames) {
    size_t old = kit.backlog.size();
    kit.backlog.resize(old + static_cast<size_t>(frames) * 2);
    kit_mix(kit.backlog.data() + old, frames);
}

}  // namespace

int64_t kit_timed_frame() { return timed_stream_frame(kit_moment() - kit.play_started, kit.rate); }

void kit_catch_up() {
    if (kit.output == KitOutput::device) keeper_catch_up();   // a lost device's stream
    if (!kit.playing || kit.output == KitOutput::device) return;
    // Through the frame being heard: the position is that of the mixed end.
    int64_t target = kit_timed_frame() + 1;
    // Hearing frame 100 needs 101 frames mixed; with 64 done, 37 are missing.
    if (target <= kit.mixed) return;
    if (kit.output == KitOutput::offline) mix_into_backlog(target - kit.mixed);
    else kit_mix(nullptr, target - kit.mixed);
}

void kit_fill(float* stereo, int64_t frames) {
    std::lock_guard<std::mutex> guard(kit.lock);
    if (!keeper_fill_silent() && kit.playing && kit.module) kit_mix(stereo, frames);
    else std::fill(stereo, stereo + frames * 2, 0.0f);
    // Silence counts as delivered too: the next play takes its stream_base from this count.
    kit.delivered += frames;
    kit.delivered_at = KitClock::now();
}

void kit_reset_stream() {
    kit.mixed = 0;
    stamp_clear(kit.ring);
    kit.backlog.clear();
    kit.backlog_read = 0;
    kit.backlog_first = 0;
}

size_t music_kit_render(float* stereo, size_t frames) {
    std::lock_guard<std::mutex> guard(kit.lock);
    if (!kit.initialised || kit.output != KitOutput::offline || !stereo) return 0;
    for (size_t i = 0; i < frames; ++i, ++kit.out_pos) {
        float* dest = stereo + i * 2;
        // The stream covers output frames from play_start_out up to but not including stop_out; a
        // stop_out of -1 leaves the end open.
        bool streaming = kit.play_start_out >= 0 && kit.out_pos >= kit.play_start_out &&
                         (kit.stop_out < 0 || kit.out_pos < kit.stop_out) && kit.module;
        if (!streaming) {
            dest[0] = dest[1] = 0.0f;
            continue;
        }
        int64_t stream_frame = kit.out_pos - kit.play_start_out;
        if (stream_frame < kit.backlog_first) {   // dropped at a restart
            dest[0] = dest[1] = 0.0f;
            continue;
        }
        int64_t available = kit.mixed - kit.backlog_first;
        if (stream_frame - kit.backlog_first >= available) {
            if (!kit.playing) {
                dest[0] = dest[1] = 0.0f;
                continue;
            }
            mix_into_backlog(std::max<int64_t>(kit_chunk_frames, static_cast<int64_t>(frames - i)));
        }
        // backlog_read counts floats and backlog_first counts frames, hence the 2. With 200 and
        // 100, stream frame 130 is found at 200 + 30 * 2 = 260.
        size_t at = kit.backlog_read + static_cast<size_t>(stream_frame - kit.backlog_first) * 2;
        dest[0] = kit.backlog[at];
        dest[1] = kit.backlog[at + 1];
    }
    // Drop what has been handed out.
    int64_t taken = kit.out_pos - std::max<int64_t>(kit.play_start_out, 0) - kit.backlog_first;
    if (kit.play_start_out >= 0 && taken > 0) {
        // After a stop the output timeline runs on past the mixed end, so no more is dropped than
        // was mixed.
        taken = std::min<int64_t>(taken, kit.mixed - kit.backlog_first);
        kit.backlog_read += static_cast<size_t>(taken) * 2;
        kit.backlog_first += taken;
        // Used samples stay in front until they pass 1048576 floats, which spares moving the rest
        // on every call.
        if (kit.backlog_read > (1u << 20)) {
            kit.backlog.erase(kit.backlog.begin(), kit.backlog.begin() + static_cast<ptrdiff_t>(kit.backlog_read));
            kit.backlog_read = 0;
        }
    }
    return frames;
}
