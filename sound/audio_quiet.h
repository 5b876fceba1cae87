// Keeps the audio back end's own diagnostics off the terminal. The sound
// library behind SDL's audio prints a line on standard error for every step
// of a failed device search (a machine without a sound card prints eight);
// the music kit reports what matters itself, in one line.
#pragma once

// Installs a handler that drops those lines. Safe to call often; does
// nothing when the library is not on the system.
void audio_backend_messages_off();
