// The key events and notes the back ends hand to the host front: queued key
// events go over to the keyboard controller one per presented frame.
#include <cstdio>
#include <deque>
#include <vector>

#include "host/host_internal.h"
#include "machine/keyboard_controller.h"

namespace {

// A key event waits at least this long (host time) after the previous one
// when no frame has been presented in between.
constexpr double min_event_gap = 1.0 / 35.0;

struct KeyEvents {
    std::deque<std::vector<uint8_t>> queue;
    bool frame_since_delivery = true;
    double last_delivery = -1.0;
};

KeyEvents events;

}  // namespace

void host_note(const char* text) { std::fprintf(stderr, "zorbalux: %s\n", text); }

void host_deliver_byte(uint8_t byte) { kbc_receive(byte); }

void host_queue_key_event(const uint8_t* bytes, int count) {
    if (count > 0) events.queue.emplace_back(bytes, bytes + count);
}

void host_deliver_key_events(double now) {
    if (events.queue.empty()) return;
    if (!events.frame_since_delivery && now - events.last_delivery < min_event_gap) return;
    std::vector<uint8_t> event = std::move(events.queue.front());
    events.queue.pop_front();
    events.frame_since_delivery = false;
    events.last_delivery = now;
    for (uint8_t byte : event) host_deliver_byte(byte);
}

void host_key_events_frame_presented() { events.frame_since_delivery = true; }

void host_key_events_clear() { events = KeyEvents{}; }
