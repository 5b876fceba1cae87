/*
 * Overwrites the shared geometry and colour tables in place with defaults.
 */
#include "raster/raster_reset.h"

#include <cstring>

#include "raster/geometry.h"
#include "raster/palette.h"

void raster_reset() {
    geometry = ScreenGeometry{};
    // All 512 bytes, leaving every entry black.
    std::memset(palette_bright, 0, sizeof palette_bright);
    std::memset(palette_dim, 0, sizeof palette_dim);
}
