// The raster layer's state (the screen geometry, the palette's colour
// tables) as at program start.
#pragma once

void raster_reset();
