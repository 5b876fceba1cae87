/*
 * Keeps one pause flag and calls each registered listener, in order of registration, when the flag
 * changes; the flag is set first, so listeners read the new state.
 */
#include "machine/pause.h"

#include <algorithm>
#include <vector>

namespace {

bool paused = false;
std::vector<PauseListener> listeners;

}  // namespace

void machine_add_pause_listener(PauseListener listener) {
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void machine_set_paused(bool held) {
    if (held == paused) return;
    paused = held;
    for (PauseListener listener : listeners) listener(held);
}

bool machine_paused() { return paused; }
