// Measuring a picture sequence for flashes that can set off seizures, by the
// three-flashes rule: a flash is a pair of opposite changes in relative
// luminance of at least a tenth of the maximum where the darker state is
// below 0.80 (general flashes), or a pair of opposite changes involving a
// saturated red, R / (R + G + B) >= 0.8 with (R - G - B) x 320 changing by
// more than 20 (red flashes); a change counts when it covers a quarter of
// the screen or more at once. More than three flashes in any one second is
// too many.
//
// The screen is measured in cells (a grid of 20 x 10): each cell's mean
// colour is followed, so that static, whose dots change every frame in
// every direction, does not count as a flash, while a region that changes
// as one does. A cell's change is counted from its last turning point, so a
// slow fade over many frames counts once.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

constexpr int flash_grid_columns = 20;
constexpr int flash_grid_rows = 10;
constexpr double flash_limit_per_second = 3.0;

struct FlashCell {
    float level = 0;    // value at the last turning point (or the latest extreme since)
    int8_t trend = 0;   // +1 the last counted change was up, -1 down, 0 none yet
    bool saturated = false;   // red: the state at level was a saturated red
};

struct FlashMeter {
    double fps = 70;
    std::vector<FlashCell> luminance, red;   // one per cell, once the first picture is seen
    // Per picture: whether the screen changed as a whole (a quarter or more,
    // one way), 0 none, +1 up, -1 down.
    std::vector<int8_t> general_changes, red_changes;
};

// One picture of 0x00RRGGBB pixels.
void flash_meter_add(FlashMeter* meter, const uint32_t* pixels, int width, int height);

struct FlashStretch {
    double start = 0;    // seconds from the first picture
    int general = 0;     // flashes (pairs of opposite changes) within the second from start
    int red = 0;
};

// The worst one-second stretches, most flashes first, not overlapping.
std::vector<FlashStretch> worst_flash_stretches(const FlashMeter& meter, size_t count);

// The report: the worst stretches with their show times, and whether any
// second holds more than three flashes.
std::string flash_report(const FlashMeter& meter, double show_start, bool* too_many);
