#include "tools/render/flash_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float general_step = 0.10f;   // of the maximum relative luminance
constexpr float general_dark = 0.80f;   // the darker state must be below this
constexpr float red_step = 20.0f;       // change of (R - G - B) x 320
constexpr float red_share = 0.8f;       // R / (R + G + B) of a saturated red
constexpr double area_share = 0.25;     // a quarter of the screen

// sRGB levels 0 to 255 as linear light, made on first use.
const std::vector<float>& linear_table() {
    static const std::vector<float> table = [] {
        std::vector<float> t(256);
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[size_t(i)] = float(c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    return table;
}

// A cell's new value against its last turning point: +1 or -1 when it made
// a change the other way from its last one (or its first), else 0.
int8_t follow(FlashCell* cell, float value, float step, bool counts) {
    if (cell->trend > 0 && value > cell->level) cell->level = value;
    if (cell->trend < 0 && value < cell->level) cell->level = value;
    const float change = value - cell->level;
    if (std::fabs(change) < step || !counts) return 0;
    const int8_t direction = change > 0 ? 1 : -1;
    cell->level = value;
    if (direction == cell->trend) return 0;
    cell->trend = direction;
    return direction;
}

// The screen's change of this picture: the cells that changed the same way
// covering a quarter or more.
int8_t screen_change(int up, int down, int cells) {
    const int needed = int(std::ceil(area_share * cells));
    if (up >= needed && up >= down) return 1;
    if (down >= needed) return -1;
    return 0;
}

// Flashes in the pictures [first, end): pairs of opposite screen changes.
int flashes_in(const std::vector<int8_t>& changes, size_t first, size_t end) {
    int count = 0;
    for (size_t i = first; i < end && i < changes.size(); ++i) count += changes[i] != 0;
    return count / 2;
}

}  // namespace

void flash_meter_add(FlashMeter* meter, const uint32_t* pixels, int width, int height) {
    constexpr int cells = flash_grid_columns * flash_grid_rows;
    double sum[cells][3] = {};
    int count[cells] = {};
    // Every pixel of the picture passes here: the table and each column's cell once a picture.
    const float* linear = linear_table().data();
    std::vector<int> column(size_t(std::max(0, width)));
    for (int x = 0; x < width; ++x) column[size_t(x)] = x * flash_grid_columns / width;
    for (int y = 0; y < height; ++y) {
        const int row = y * flash_grid_rows / height;
        const uint32_t* line = pixels + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            const int cell = row * flash_grid_columns + column[size_t(x)];
            const uint32_t p = line[x];
            sum[cell][0] += linear[(p >> 16) & 255];
            sum[cell][1] += linear[(p >> 8) & 255];
            sum[cell][2] += linear[p & 255];
            ++count[cell];
        }
    }
    const bool first = meter->luminance.empty();
    if (first) {
        meter->luminance.resize(cells);
        meter->red.resize(cells);
    }
    int general_up = 0, general_down = 0, red_up = 0, red_down = 0;
    for (int c = 0; c < cells; ++c) {
        const double n = std::max(1, count[c]);
        const float r = float(sum[c][0] / n), g = float(sum[c][1] / n), b = float(sum[c][2] / n);
        const float lum = 0.2126f * r + 0.7152f * g + 0.0722f * b;
        const float red_value = std::max(0.0f, (r - g - b) * 320.0f);
        const bool saturated = r + g + b > 0 && r / (r + g + b) >= red_share;
        FlashCell& l = meter->luminance[size_t(c)];
        FlashCell& rc = meter->red[size_t(c)];
        if (first) {
            l.level = lum;
            rc.level = red_value;
            rc.saturated = saturated;
            continue;
        }
        // A general change counts where the darker of its two states is below 0.80.
        const int8_t dl = follow(&l, lum, general_step, std::min(lum, l.level) < general_dark);
        general_up += dl > 0, general_down += dl < 0;
        // A red change counts when a saturated red is involved.
        const int8_t dr = follow(&rc, red_value, red_step, saturated || rc.saturated);
        if (rc.level == red_value) rc.saturated = saturated;
        red_up += dr > 0, red_down += dr < 0;
    }
    meter->general_changes.push_back(first ? 0 : screen_change(general_up, general_down, cells));
    meter->red_changes.push_back(first ? 0 : screen_change(red_up, red_down, cells));
}

std::vector<FlashStretch> worst_flash_stretches(const FlashMeter& meter, size_t count) {
    const size_t window = std::max<size_t>(1, size_t(std::lround(meter.fps)));
    const size_t pictures = meter.general_changes.size();
    std::vector<FlashStretch> all;
    for (size_t s = 0; s < pictures; ++s) {
        const size_t end = std::min(pictures, s + window);
        const FlashStretch f{double(s) / meter.fps, flashes_in(meter.general_changes, s, end),
                             flashes_in(meter.red_changes, s, end)};
        if (f.general > 0 || f.red > 0) all.push_back(f);
    }
    std::stable_sort(all.begin(), all.end(), [](const FlashStretch& a, const FlashStretch& b) {
        return std::max(a.general, a.red) > std::max(b.general, b.red);
    });
    std::vector<FlashStretch> chosen;
    for (const FlashStretch& f : all) {
        if (chosen.size() == count) break;
        bool overlaps = false;
        for (const FlashStretch& c : chosen) overlaps |= std::fabs(c.start - f.start) < 1.0;
        if (!overlaps) chosen.push_back(f);
    }
    return chosen;
}

std::string flash_report(const FlashMeter& meter, double show_start, bool* too_many) {
    const std::vector<FlashStretch> worst = worst_flash_stretches(meter, 5);
    char line[200];
    std::string text;
    int most = 0;
    for (const FlashStretch& f : worst) most = std::max({most, f.general, f.red});
    *too_many = most > flash_limit_per_second;
    std::snprintf(line, sizeof line, "flashes: at most %d in any one second (%zu pictures, %.2f s measured)\n",
                  most, meter.general_changes.size(), double(meter.general_changes.size()) / meter.fps);
    text += line;
    if (worst.empty()) return text + "no flashes\n";
    text += "the worst one-second stretches (show time):\n";
    for (const FlashStretch& f : worst) {
        std::snprintf(line, sizeof line, "  %8.2f s to %8.2f s: %d general, %d red\n", show_start + f.start,
                      show_start + f.start + 1.0, f.general, f.red);
        text += line;
    }
    if (*too_many) text += "more than three flashes in one second: not safe to watch for everyone\n";
    return text;
}
