// Everything back to power-on between two runs of intro_main in one process:
// the show's state (scenes, random numbers, captions and lyric, the loaded
// content), the video layer (blur history, VBE access), the formats and
// raster layers, the framework, the music kit, then the machine. The host
// stays as it is (its own reset: headless_reset for virtual time).
#pragma once

void intro_reset();
