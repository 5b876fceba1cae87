// The show's music: the module zorbalux.xm, composed here and written whole.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/lib/xm_writer.h"

// The composed module: 10 channels, one pattern per order, restarting at
// order 0. Most patterns are 64 rows at speed 6 and 125 BPM; the opening's
// rise and the stop before the eyes are shorter or in double time, each
// pattern setting its speed and tempo on its first row.
XmModule compose_zorbalux_song();

// The module file's bytes; identical on every call.
std::vector<uint8_t> build_zorbalux_xm();
