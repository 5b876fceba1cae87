// The web host: pictures go to the page (web/page/page.js draws them at 4:3 in
// the canvas), keys come from emscripten's html5 key events as PC scan codes,
// and waits sleep in the browser's event loop.
#include "host/web_host.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/host_internal.h"
#include "machine/pause.h"
#include "host/web_keys.h"
#include "machine/scanout.h"

namespace {

struct WebHost {
    bool open = false;
    double start_ms = 0.0;
    double last_turn_ms = 0.0;
    std::vector<uint32_t> rgba;
};

WebHost web;

// The browser gets a turn at least this often.
constexpr double turn_interval_ms = 1000.0 / 60.0;

EM_JS(void, page_show, (const void* rgba, int width, int height), {
    Module.zlPage.show(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height);
});
EM_JS(void, page_host_closed, (), { Module.zlPage.hostClosed(); });
// The page's count of the program's passes, its monitor's rate, and the time
// (performance.now() milliseconds) of its first animation frame at or after a moment.
EM_JS(void, page_pass, (), { Module.zlPage.pass(); });
EM_JS(void, page_monitor_rate, (double rate), { Module.zlPage.monitorRate = rate; });
EM_JS(double, page_next_paint, (double at_ms), { return Module.zlPage.nextPaint(at_ms); });

bool is_alt_enter(const EmscriptenKeyboardEvent* e) {
    return e->altKey && (std::strcmp(e->code, "Enter") == 0 || std::strcmp(e->code, "NumpadEnter") == 0);
}

EM_JS(void, page_paused, (int paused), {
    if (Module.zlPage.paused) Module.zlPage.paused(paused != 0);
});

void toggle_pause() {
    host_pause_toggle();
    page_paused(machine_paused() ? 1 : 0);
}

EM_BOOL on_key(int type, const EmscriptenKeyboardEvent* e, void*) {
    // Alt+Enter belongs to the page (full screen), not to the program.
    if (is_alt_enter(e)) return EM_FALSE;
    if (type == EMSCRIPTEN_EVENT_KEYDOWN && e->repeat) return EM_TRUE;
    uint8_t bytes[2];
    int n = set1_bytes_of_web_key(e->code, type == EMSCRIPTEN_EVENT_KEYDOWN, bytes);
    if (n == 0) return EM_FALSE;
    host_queue_key_event(bytes, n);
    return EM_TRUE;   // the browser does not act on a key the show took
}

}  // namespace

bool web_host_open() {
    web.open = true;
    web.start_ms = emscripten_get_now();
    web.last_turn_ms = web.start_ms;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, on_key);
    page_monitor_rate(1.0 / monitor_refresh_interval);
    return true;
}

void web_host_close() {
    if (!web.open) return;
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_TRUE, nullptr);
    web.open = false;
    page_host_closed();
}

void web_host_pump() {}

void web_host_show(const uint32_t* pixels, int width, int height) {
    const size_t count = static_cast<size_t>(width) * height;
    web.rgba.resize(count);
    // 0x00RRGGBB to the canvas's bytes R, G, B, A.
    for (size_t i = 0; i < count; ++i) {
        const uint32_t p = pixels[i];
        web.rgba[i] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
    page_show(web.rgba.data(), width, height);
}

double web_host_time() { return (emscripten_get_now() - web.start_ms) / 1000.0; }

void web_host_service(ServicePoint where) {
    if (where == ServicePoint::frame) page_pass();
    // A pass that has not waited for the refresh (the program is behind)
    // still lets the browser draw and take input.
    if (where == ServicePoint::frame && emscripten_get_now() - web.last_turn_ms >= turn_interval_ms) {
        emscripten_sleep(0);
        web.last_turn_ms = emscripten_get_now();
    }
}

void web_host_wait_until(double seconds) {
    // Whole milliseconds, rounded up: a wait never ends before its time.
    const double ms = seconds * 1000.0 - (emscripten_get_now() - web.start_ms);
    emscripten_sleep(ms > 0.0 ? static_cast<unsigned>(std::ceil(ms)) : 0);
    web.last_turn_ms = emscripten_get_now();
}

double web_host_display_delay(double refresh_at) {
    const double at_ms = web.start_ms + refresh_at * 1000.0;
    return std::max(0.0, page_next_paint(at_ms) - at_ms) / 1000.0;
}

extern "C" EMSCRIPTEN_KEEPALIVE void web_host_key(const char* code, int down) {
    uint8_t bytes[2];
    int n = set1_bytes_of_web_key(code, down != 0, bytes);
    if (n > 0) host_queue_key_event(bytes, n);
}

// The page's Pause button and key (the page takes the key wherever the focus is).
extern "C" EMSCRIPTEN_KEEPALIVE void web_host_pause() { toggle_pause(); }

extern "C" EMSCRIPTEN_KEEPALIVE void web_host_escape() {
    web_host_key("Escape", 1);
    web_host_key("Escape", 0);
}
