// The intro's console lines (hint, loader, farewell, a forced exit) are held
// back while the show runs, so they do not tear through the progress bar,
// and written to standard output when it ends, however it ends.
#pragma once

// Sends standard output into a holding file. False when that cannot be made
// (standard output then stays as it is).
bool console_hold();
// Restores standard output and writes what was held. Safe to call twice.
void console_release();
