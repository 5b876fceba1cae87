// Headless host: virtual time stepped at service points, scripted key bytes,
// and the last shown picture kept for inspection.
#include "host/headless_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "machine/cpu.h"
#include "host/host_internal.h"

namespace {

// Keeps a clock that moves only when told to, so a run depends on its sequence of service points
// and not on the speed of the machine. headless_service moves the clock according to the kind of
// point, then headless_pump hands over each scripted byte that has come due. The script is filled
// by headless_script_key or from ZL_KEYS at opening, and stays sorted so that the pump need only
// look at its front. Pictures take no part in timing: headless_show counts them and may keep a
// copy.
constexpr double default_frame_step = 1.0 / 70.0;
constexpr double default_wait_step = 1.0 / 1000.0;
// A loop that only asks for the time (no frame, no wait) would otherwise spin
// forever on a clock that never moves; after this many such queries in a row
// time moves by one wait step.
constexpr int idle_query_limit = 1000;

struct ScriptedKey {
    double at;
    uint64_t sequence;   // keeps bytes of the same moment in scheduling order
    uint8_t byte;
};

struct HeadlessState {
    double now = 0.0;
    double frame_step = default_frame_step;
    double wait_step = default_wait_step;
    double display_delay = 0.0;
    int idle_queries = 0;
    uint64_t next_sequence = 0;
    std::vector<ScriptedKey> script;   // sorted by (at, sequence)
    std::vector<uint32_t> picture;
    int picture_width = 0;
    int picture_height = 0;
    uint64_t pictures_shown = 0;
    bool keep_pictures = true;
};

HeadlessState state;

void insert_key(double at, uint8_t byte) {
    // The new key has the highest sequence so far, so upper_bound puts it behind any byte already
    // set for the same moment: a second byte at 2.5 lands after the first.
    ScriptedKey key{at, state.next_sequence++, byte};
    auto later = std::upper_bound(state.script.begin(), state.script.end(), key,
                                  [](const ScriptedKey& a, const ScriptedKey& b) {
                                      return a.at < b.at || (a.at == b.at && a.sequence < b.sequence);
                                  });
    state.script.insert(later, key);
}

}  // namespace

void headless_set_frame_step(double seconds) {
    // A negative step or NaN fails the test and leaves the old value; 0 is accepted and stops
    // frames from moving time.
    if (seconds >= 0.0) state.frame_step = seconds;
}

void headless_set_wait_step(double seconds) {
    if (seconds >= 0.0) state.wait_step = seconds;
}

double headless_frame_step() { return state.frame_step; }

void headless_advance(double seconds) {
    // Nothing is delivered here: bytes that fall due wait for the next pump.
    if (seconds > 0.0) state.now += seconds;
}

void headless_set_display_delay(double seconds) {
    if (seconds >= 0.0) state.display_delay = seconds;
}

double headless_display_delay(double) { return state.display_delay; }

void headless_script_key(double at_seconds, uint8_t byte) { insert_key(at_seconds, byte); }

bool headless_script_parse(const char* text) {
    // Pairs are gathered here first, so an error in a later pair leaves the script untouched. Null
    // or empty text counts as a valid script of no keys.
    std::vector<std::pair<double, uint8_t>> parsed;
    const char* p = text;
    while (p && *p) {
        char* end = nullptr;
        double at = std::strtod(p, &end);
        // Written as a negation so that NaN, which strtod accepts, is refused too.
        if (end == p || *end != ':' || !(at >= 0.0)) return false;
        p = end + 1;
        unsigned long byte = std::strtoul(p, &end, 16);
        if (end == p || byte > 0xFF) return false;
        parsed.emplace_back(at, static_cast<uint8_t>(byte));
        p = end;
        if (*p == ',') {
            ++p;
            // A comma must be followed by another pair.
            if (!*p) return false;
        } else if (*p) {
            return false;
        }
    }
    for (auto& [at, byte] : parsed) insert_key(at, byte);
    return true;
}

size_t headless_pending_keys() { return state.script.size(); }

void headless_keep_pictures(bool keep) { state.keep_pictures = keep; }

bool headless_last_picture(std::vector<uint32_t>* pixels, int* width, int* height) {
    // Width 0 means no picture is kept, as headless_show refuses such sizes.
    if (state.picture_width == 0) return false;
    if (pixels) *pixels = state.picture;
    if (width) *width = state.picture_width;
    if (height) *height = state.picture_height;
    return true;
}

uint64_t headless_pictures_shown() { return state.pictures_shown; }

// Also drops keys read from ZL_KEYS, which only headless_open reads.
void headless_reset() { state = HeadlessState{}; }

void headless_open() {
    if (const char* script = std::getenv("ZL_KEYS")) {
        if (!headless_script_parse(script))
            host_note("ZL_KEYS is not a list of seconds:hexbyte pairs; no keys scripted");
    }
}

double headless_time() { return state.now; }

void headless_service(uint8_t where) {
    switch (static_cast<ServicePoint>(where)) {
    case ServicePoint::frame:
        state.now += state.frame_step;
        state.idle_queries = 0;
        break;
    case ServicePoint::wait:
        state.now += state.wait_step;
        state.idle_queries = 0;
        break;
    case ServicePoint::timer_query:
        // With the default step, the 1000th query in a row moves time by 1 ms; a frame or wait in
        // between restarts the count.
        if (++state.idle_queries >= idle_query_limit) {
            state.now += state.wait_step;
            state.idle_queries = 0;
        }
        break;
    }
    headless_pump();
}

void headless_advance_wait() { state.now += state.wait_step; }

void headless_pump() {
    // Bytes are taken off the script before delivery: the handler may run
    // code that reaches a service point again.
    while (!state.script.empty() && state.script.front().at <= state.now) {
        uint8_t byte = state.script.front().byte;
        state.script.erase(state.script.begin());
        host_deliver_byte(byte);
    }
}

void headless_show(const uint32_t* pixels, int width, int height) {
    if (!pixels || width <= 0 || height <= 0) return;
    ++state.pictures_shown;
    // With keeping off, a picture kept earlier stays available.
    if (!state.keep_pictures) return;
    state.picture.assign(pixels, pixels + static_cast<size_t>(width) * height);
    state.picture_width = width;
    state.picture_height = height;
}
