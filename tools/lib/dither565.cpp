/*
 * Converts float RGB pictures to RGB565 by one of three methods. Levels holds the 8-bit value of
 * every 5- or 6-bit code, and all methods choose codes by comparing against those values, not by
 * cutting off bits. Diffusion has its own loop, because it carries error between pixels in a
 * serpentine order; the other two treat pixels independently. In both loops transparent pixels
 * keep the initial 0x0000, and an opaque result of 0 is replaced so that it stays visible.
 */
#include "tools/lib/dither565.h"

#include <algorithm>
#include <cmath>

namespace {

// The representable 8-bit levels of a channel of `bits` bits, ascending.
struct Levels {
    // 32 codes for 5 bits or 64 for 6; the array is sized for the larger.
    int count;
    int value[64];
    explicit Levels(int bits) : count(1 << bits) {
        for (int v = 0; v < count; ++v) value[v] = bits == 5 ? widen_5(v) : widen_6(v);
    }
    // Nearest code to a level.
    int nearest(float level) const {
        // For level 130 in 5 bits the estimate is code 16. Code 15 stands for 123 and code 16 for
        // 132, so 16 wins with a distance of 2. On a tie the lower code stays, because the
        // comparison is strict.
        int best = 0;
        float best_distance = 1e30f;
        // Levels are nearly evenly spaced: look around the estimate only.
        const int guess = std::clamp(int(level * float(count - 1) / 255.0f + 0.5f), 0, count - 1);
        for (int v = std::max(0, guess - 2); v <= std::min(count - 1, guess + 2); ++v) {
            const float d = std::fabs(float(value[v]) - level);
            if (d < best_distance) best_distance = d, best = v;
        }
        return best;
    }
    // The code just below a level (or 0) and the fraction of the way to the next.
    int floor_code(float level, float* fraction) const {
        // The two ends return early with fraction 0, so the code below can count on a next level
        // to interpolate towards.
        if (level <= float(value[0])) {
            *fraction = 0;
            return 0;
        }
        if (level >= float(value[count - 1])) {
            *fraction = 0;
            return count - 1;
        }
        // The estimate may be off by a code, so the loops below move it until the level lies
        // between v and v + 1. Level 128 in 5 bits gives code 15 (123); the next is 132, so the
        // fraction is 5 / 9, about 0.56.
        int v = std::clamp(int(level * float(count - 1) / 255.0f), 0, count - 2);
        while (v > 0 && float(value[v]) > level) --v;
        while (v < count - 2 && float(value[v + 1]) <= level) ++v;
        *fraction = (level - float(value[v])) / float(value[v + 1] - value[v]);
        return v;
    }
};

// Built during static initialisation, so dither_to_565 must not be called from another file's
// static initialiser.
const Levels levels5(5), levels6(6);

// Holds each number from 0 to 63 once, so an 8 x 8 block has 64 different thresholds.
constexpr int bayer8[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Takes channel codes, not 8-bit levels: red and blue up to 31, green up to 63. Larger values
// would spill into the neighbouring channel.
uint16_t pack(int r, int g, int b) { return uint16_t(r << 11 | g << 5 | b); }

}  // namespace

// An unknown word returns false and leaves the caller's setting as it was.
bool parse_dither(const std::string& text, Dither* dither) {
    if (text == "none") *dither = Dither::none;
    else if (text == "ordered") *dither = Dither::ordered;
    else if (text == "diffusion") *dither = Dither::diffusion;
    else return false;
    return true;
}

std::vector<uint16_t> dither_to_565(const FloatImage& image, Dither dither) {
    const uint32_t w = image.width, h = image.height;
    std::vector<uint16_t> out(size_t(w) * h, 0);
    const Levels* channel[3] = {&levels5, &levels6, &levels5};
    // An empty mask means that the whole picture is opaque.
    auto is_transparent = [&](size_t i) {
        return !image.transparent.empty() && image.transparent[i] != 0;
    };

    if (dither == Dither::diffusion) {
        // Error of the current and the next row, one slot of margin each side.
        std::vector<float> current((w + 2) * 3, 0.0f), next((w + 2) * 3, 0.0f);
        for (uint32_t y = 0; y < h; ++y) {
            // Odd rows run from right to left, which keeps the error from drifting to one side.
            const bool reverse = (y & 1) != 0;
            std::fill(next.begin(), next.end(), 0.0f);
            for (uint32_t step = 0; step < w; ++step) {
                const uint32_t x = reverse ? w - 1 - step : step;
                const size_t i = size_t(y) * w + x;
                if (is_transparent(i)) continue;
                int code[3];
                for (int c = 0; c < 3; ++c) {
                    // The buffers are indexed by x + 1 because of the margin slot. The error is
                    // taken from this unclamped value: a want of 300 is stored as 255 and passes
                    // on 45, while 320 would pass on 65 and is held at 48.
                    const float want = image.rgb[i * 3 + c] + current[(x + 1) * 3 + c];
                    code[c] = channel[c]->nearest(std::clamp(want, 0.0f, 255.0f));
                    // Clamp the carried error so that saturated areas do not bleed far.
                    const float error = std::clamp(want - float(channel[c]->value[code[c]]), -48.0f, 48.0f);
                    const int ahead = reverse ? -1 : 1;
                    auto spread = [&](std::vector<float>& row, int dx, float weight) {
                        const int nx = int(x) + dx;
                        if (nx < 0 || nx >= int(w)) return;
                        // The address tells which row the buffer stands for, so that the mask is
                        // tested at the right pixel. Shares aimed outside the picture or at a
                        // transparent pixel are dropped, not given to other neighbours.
                        const uint32_t ny = &row == &current ? y : y + 1;
                        if (ny >= h || is_transparent(size_t(ny) * w + nx)) return;
                        row[(nx + 1) * 3 + c] += error * weight;
                    };
                    // The weights add up to 16 / 16. An error of 8 gives 3.5 to the next pixel in
                    // walking direction, then 1.5, 2.5 and 0.5 to the row below. The signs of dx
                    // mirror on odd rows.
                    spread(current, ahead, 7.0f / 16);
                    spread(next, -ahead, 3.0f / 16);
                    spread(next, 0, 5.0f / 16);
                    spread(next, ahead, 1.0f / 16);
                }
                out[i] = pack(code[0], code[1], code[2]);
                // The error was worked out from the code before this replacement, so the added
                // green step is not spread.
                if (out[i] == 0) out[i] = opaque_black_565;
            }
            // Swaps the contents, not the names: the errors gathered for the row below become
            // current, and next is cleared at the top of the loop.
            std::swap(current, next);
        }
        return out;
    }

    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const size_t i = size_t(y) * w + x;
            if (is_transparent(i)) continue;
            int code[3];
            for (int c = 0; c < 3; ++c) {
                const float level = std::clamp(image.rgb[i * 3 + c], 0.0f, 255.0f);
                if (dither == Dither::none) {
                    code[c] = channel[c]->nearest(level);
                } else {
                    float fraction;
                    const int below = channel[c]->floor_code(level, &fraction);
                    // Thresholds run from 0.5 / 64 to 63.5 / 64, so a fraction of 0 never rounds
                    // up. With a fraction of 0.56, pixel (1, 0) has 32.5 / 64 = 0.51 and takes the
                    // upper code; (0, 1) has 48.5 / 64 = 0.76 and keeps the lower one.
                    const float threshold = (float(bayer8[y & 7][x & 7]) + 0.5f) / 64.0f;
                    code[c] = std::min(channel[c]->count - 1, below + (fraction > threshold ? 1 : 0));
                }
            }
            out[i] = pack(code[0], code[1], code[2]);
            if (out[i] == 0) out[i] = opaque_black_565;
        }
    return out;
}
