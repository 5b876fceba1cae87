#include "tools/preview/preview_player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <thread>

#include "framework/music_clock.h"
#include "tools/preview/preview_reset.h"
#include "tools/render/capture.h"
#include "tools/render/frame_timing.h"

namespace {

constexpr int fps = 70;   // one frame per pass of the show
// Frames the show runs ahead of the one shown: their sound is queued on the
// device before it is heard.
constexpr int64_t ahead_live = 6;
constexpr double no_end = 86400.0;

using Clock = std::chrono::steady_clock;

struct Pending {
    int64_t frame = 0;
    uint32_t order = 0;
    uint32_t row = 0;
    ScanoutPicture picture{0, 0, {}};
    std::vector<float> sound;
    bool sound_ready = false;
};

struct Player {
    PreviewSetup setup;
    std::deque<Pending> pending;   // taken, not shown yet (ascending)
    PreviewShown shown;
    bool shown_this_run = false;   // the picture shown is of the run going on (not one before a restart)
    int64_t newest_taken = -1;     // the newest frame the run has taken
    bool paused = false;
    bool quit = false;
    int64_t restart_at = -1;       // the run ends and the show starts again here
    // The clock: the frame due now is base + what went by since the base.
    int64_t base = 0;
    Clock::time_point base_wall;
    double paused_for = 0.0;       // wall seconds paused since the base
    Clock::time_point paused_since;
    int64_t script_at = 0;         // the script clock's frame
    int64_t play_left = 0;         // script: frames still to play
    int64_t next_sound = 0;        // the next frame whose sound goes to the device
    int64_t loop_from = -1;
    int64_t loop_to = -1;
};

Player player;

int64_t frame_of(double seconds) { return std::max<int64_t>(0, std::llround(seconds * fps)); }

bool has_sound() { return player.setup.front.sound_heard != nullptr; }

void sound_clear() {
    if (has_sound()) player.setup.front.sound_clear(player.setup.front.context);
}

// Hands the device the sound of the frames from next_sound on, in order, as
// far as it is there.
void queue_sound() {
    if (!has_sound()) return;
    for (Pending& p : player.pending) {
        if (p.frame < player.next_sound) continue;
        if (p.frame > player.next_sound || !p.sound_ready) break;
        player.setup.front.sound_queue(player.setup.front.context, p.sound.data(), p.sound.size() / 2);
        ++player.next_sound;
    }
}

// Starts the clock at frame f (what is queued is dropped).
void rebase(int64_t f) {
    player.base = f;
    player.base_wall = Clock::now();
    player.paused_for = 0.0;
    player.paused_since = player.base_wall;
    player.script_at = f;
    player.next_sound = f;
    sound_clear();
    queue_sound();
}

// The frame due now.
int64_t due_frame() {
    if (player.setup.clock == PreviewClock::script) return player.script_at;
    if (has_sound()) {
        const int64_t heard = player.setup.front.sound_heard(player.setup.front.context);
        const int64_t per_frame = player.setup.mixing_rate / fps;
        return player.base + std::max<int64_t>(0, heard) / std::max<int64_t>(1, per_frame);
    }
    double wall = std::chrono::duration<double>(Clock::now() - player.base_wall).count() - player.paused_for;
    if (player.paused) wall -= std::chrono::duration<double>(Clock::now() - player.paused_since).count();
    return player.base + static_cast<int64_t>(std::floor(std::max(0.0, wall) * fps));
}

void seek_frame(int64_t f) {
    f = std::max<int64_t>(0, f);
    const int64_t shown = player.shown.any ? player.shown.frame : -1;
    if (f == shown && player.pending.empty()) {
        rebase(f);
        return;
    }
    if (f > player.newest_taken) {
        // Ahead of everything taken: the show runs on to it unseen.
        player.pending.clear();
        capture_skip_to(static_cast<double>(f) / fps);
    } else if (f >= shown && !player.pending.empty() && f >= player.pending.front().frame) {
        while (!player.pending.empty() && player.pending.front().frame < f) player.pending.pop_front();
    } else if (f != shown) {
        // Behind what the run has passed: from power-on again.
        player.pending.clear();
        player.restart_at = f;
    }
    rebase(f);
}

// The start of the next order after the frame shown, or of the order shown
// (of the one before when at its start); -1 when there is none.
int64_t order_start(bool next) {
    const int64_t at = player.shown.any ? player.shown.frame : player.base;
    int64_t found = -1;
    for (const OrderTime& o : player.setup.orders) {
        const int64_t f = frame_of(o.start);
        if (next && f > at) return f;
        if (!next && f < at) found = f;
    }
    return found;
}

void show(Pending& p) {
    player.shown_this_run = true;
    player.shown.any = true;
    player.shown.frame = p.frame;
    player.shown.order = p.order;
    player.shown.row = p.row;
    std::swap(player.shown.picture, p.picture);
}

// Shows the newest taken frame that is due; true when the one shown changed.
bool show_due() {
    const int64_t due = due_frame();
    bool changed = false;
    while (!player.pending.empty() && player.pending.front().frame <= due) {
        show(player.pending.front());
        player.pending.pop_front();
        changed = true;
    }
    return changed;
}

void set_paused(bool paused) {
    if (paused == player.paused) return;
    const Clock::time_point now = Clock::now();
    if (paused) player.paused_since = now;
    else player.paused_for += std::chrono::duration<double>(now - player.paused_since).count();
    player.paused = paused;
    if (player.setup.front.sound_pause) player.setup.front.sound_pause(player.setup.front.context, paused);
}

void check_loop() {
    if (player.loop_from < 0 || !player.shown.any || player.restart_at >= 0) return;
    if (player.shown.frame >= player.loop_to) seek_frame(player.loop_from);
}

// The script clock moves one frame at a time while a play command lasts, so
// that a loop turns exactly where it ends.
void script_tick() {
    if (player.setup.clock != PreviewClock::script || player.play_left == 0) return;
    if (!player.shown.any || player.shown.frame != player.script_at) return;
    ++player.script_at;
    --player.play_left;
}

// Between two passes of the show: shows what is due and reads input until
// the show has to make the next pass, or the run must end.
void wait_for_show() {
    for (;;) {
        if (player.quit || player.restart_at >= 0) {
            capture_stop();
            return;
        }
        if (player.setup.front.poll) player.setup.front.poll(player.setup.front.context);
        if (player.quit || player.restart_at >= 0) continue;
        show_due();
        check_loop();
        script_tick();
        if (player.restart_at >= 0) continue;
        const int64_t due = due_frame();
        const int64_t ahead = player.setup.clock == PreviewClock::script ? 0 : ahead_live;
        if (player.newest_taken < due + ahead) return;
        if (player.setup.clock == PreviewClock::script && preview_settled() && !player.setup.front.poll) return;
        if (player.setup.clock == PreviewClock::wall) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool take_frame(void*, int64_t n, ScanoutPicture& picture, std::string*) {
    Pending p;
    p.frame = capture_first_frame() + n;
    p.order = music_order;
    p.row = music_row;
    std::swap(p.picture, picture);
    player.newest_taken = p.frame;
    if (player.restart_at < 0 && !player.quit) player.pending.push_back(std::move(p));
    wait_for_show();
    return true;
}

bool take_sound(void*, int64_t n, const float* stereo, size_t count, std::string*) {
    const int64_t frame = capture_first_frame() + n;
    for (Pending& p : player.pending) {
        if (p.frame != frame) continue;
        p.sound.assign(stereo, stereo + count * 2);
        p.sound_ready = true;
        break;
    }
    queue_sound();
    return true;
}

[[noreturn]] void fail(void*, const std::string& message) {
    std::fprintf(stderr, "zorbalux-preview: %s\n", message.c_str());
    std::exit(1);
}

}  // namespace

int preview_run(const PreviewSetup& setup) {
    player.setup = setup;
    int64_t start = frame_of(setup.start);
    int status = 0;
    for (bool first = true;; first = false) {
        if (!first) preview_reset_show();
        player.pending.clear();
        player.newest_taken = -1;
        player.restart_at = -1;
        player.shown_this_run = false;
        rebase(start);
        if (player.paused && setup.front.sound_pause) setup.front.sound_pause(setup.front.context, true);
        CaptureSettings settings;
        settings.display_mode = setup.display_mode;
        settings.invert = setup.invert;
        settings.fps = fps;
        settings.start = static_cast<double>(start) / fps;
        settings.seconds = no_end;
        settings.mixing_rate = setup.mixing_rate;
        CaptureSinks sinks;
        sinks.frame = take_frame;
        sinks.audio = take_sound;
        sinks.fail = fail;
        status = capture_run(settings, sinks).status;
        if (player.quit || player.restart_at < 0) break;
        start = player.restart_at;
    }
    return player.quit ? 0 : status;
}

void preview_command(const PreviewCommand& c) {
    switch (c.kind) {
    case PreviewCommandKind::pause: set_paused(true); break;
    case PreviewCommandKind::resume: set_paused(false); break;
    case PreviewCommandKind::toggle: set_paused(!player.paused); break;
    case PreviewCommandKind::step:
        set_paused(true);
        seek_frame((player.shown.any ? player.shown.frame : player.base) + 1);
        break;
    case PreviewCommandKind::seek: seek_frame(frame_of(c.seconds)); break;
    case PreviewCommandKind::next:
    case PreviewCommandKind::previous: {
        const int64_t f = order_start(c.kind == PreviewCommandKind::next);
        if (f >= 0) seek_frame(f);
        break;
    }
    case PreviewCommandKind::loop:
        player.loop_from = frame_of(c.seconds);
        player.loop_to = std::max(player.loop_from + 1, frame_of(c.until));
        if (!player.shown.any || player.shown.frame < player.loop_from || player.shown.frame >= player.loop_to)
            seek_frame(player.loop_from);
        break;
    case PreviewCommandKind::loop_off: player.loop_from = player.loop_to = -1; break;
    case PreviewCommandKind::play: player.play_left = frame_of(c.seconds); break;
    case PreviewCommandKind::quit: player.quit = true; break;
    case PreviewCommandKind::shot:
    case PreviewCommandKind::status:
    case PreviewCommandKind::await_change: break;   // the front's own
    }
}

void preview_restart_here() {
    const int64_t at = player.shown.any ? player.shown.frame : player.base;
    player.pending.clear();
    player.restart_at = at;
    rebase(at);
}

void preview_set_orders(const std::vector<OrderTime>& orders) { player.setup.orders = orders; }
const std::vector<OrderTime>& preview_orders() { return player.setup.orders; }

const PreviewShown& preview_shown() { return player.shown; }
bool preview_paused() { return player.paused; }

bool preview_settled() {
    if (player.restart_at >= 0 || player.play_left > 0) return false;
    if (player.setup.clock != PreviewClock::script) return true;
    return player.shown_this_run && player.shown.frame == player.script_at;
}

std::string preview_time_text(double seconds) {
    const int64_t hundredths = std::llround(std::max(0.0, seconds) * 100.0);
    char text[32];
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", static_cast<long long>(hundredths / 6000),
                  static_cast<long long>(hundredths / 100 % 60), static_cast<long long>(hundredths % 100));
    return text;
}

std::string preview_status_line() {
    const PreviewShown& s = player.shown;
    const int64_t frame = s.any ? s.frame : player.base;
    std::string line = "order " + std::to_string(s.order) + "  row " + std::to_string(s.row) + "  " +
                       preview_time_text(static_cast<double>(frame) / fps) + "  " +
                       order_scene_name(static_cast<int>(s.order));
    if (player.paused) line += "  paused";
    if (player.loop_from >= 0)
        line += "  loop " + preview_time_text(static_cast<double>(player.loop_from) / fps) + "-" +
                preview_time_text(static_cast<double>(player.loop_to) / fps);
    return line;
}

double preview_loop_from() { return player.loop_from < 0 ? -1.0 : static_cast<double>(player.loop_from) / fps; }
double preview_loop_to() { return player.loop_to < 0 ? -1.0 : static_cast<double>(player.loop_to) / fps; }
