// The stand-in PC held still by its host's Pause key: the program stands at
// a service point, the host's clock stops, and what listens (the music kit)
// stops its output where it is; all go on together when the key comes again.
#pragma once

using PauseListener = void (*)(bool paused);
// Listeners are told of every change; adding one twice keeps the first.
void machine_add_pause_listener(PauseListener listener);
void machine_set_paused(bool paused);
bool machine_paused();
