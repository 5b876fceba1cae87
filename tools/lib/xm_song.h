// The show's music: the module zorbalux.xm, composed here and written whole.
#pragma once
#include <cstdint>
#include <vector>

#include "tools/lib/xm_writer.h"

// The composed module: 10 channels, speed 6 at 125 BPM, 64-row patterns,
// one pattern per order, restarting at order 0.
XmModule compose_zorbalux_song();

// The module file's bytes; identical on every call.
std::vector<uint8_t> build_zorbalux_xm();
