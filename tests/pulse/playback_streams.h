// Asks the server named by PULSE_SERVER how many playback streams it plays
// now (what a program's sound output looks like from the server's side).
#pragma once

// The number of playback streams; -1 when the server does not answer.
int pulse_playback_streams();
