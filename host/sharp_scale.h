// Sharp scaling of a picture of 0x00RRGGBB pixels to any size on the CPU, for
// windows without a graphics processor: the picture is enlarged by the
// smallest whole factor that covers the destination (nearest neighbour) and
// that enlargement is sampled linearly at the destination's pixel centres.
// Pixel edges stay crisp and every source pixel keeps the same size, give or
// take one blended line. Each axis is worked out once per pair of sizes.
#pragma once
#include <cstdint>
#include <vector>

// For each destination position along one axis: the two source positions it
// lies between and the weight of the second, 0 to 256.
struct SharpAxis {
    std::vector<int32_t> first;
    std::vector<int32_t> second;
    std::vector<uint16_t> weight;
    int repeat = 0;   // when every source position is just repeated this many times
};
SharpAxis sharp_axis(int source, int dest);

struct SharpScaler {
    int source_w = 0, source_h = 0, dest_w = 0, dest_h = 0;
    SharpAxis x, y;
    std::vector<uint32_t> rows[2];   // two source rows, scaled across
    int32_t row_source[2] = {-1, -1};
};

// Scales source (source_w x source_h) into dest (dest_w x dest_h, rows of
// dest_pitch pixels).
void sharp_scale(SharpScaler* scaler, const uint32_t* source, int source_w, int source_h, uint32_t* dest,
                 int dest_pitch, int dest_w, int dest_h);
