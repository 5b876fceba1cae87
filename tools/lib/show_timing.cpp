/*
 * Asks libopenmpt when the rows of a module start, then works out where the opening's picture
 * stands and how long captions and words stay. module_order_times has to run first, since the
 * functions that take an OrderTime depend on the row_start it fills. Picture positions follow a
 * clock of 70 ticks a second, which clock_after derives from seconds; dolphin_leap needs no module
 * and steps that clock itself.
 */
#include "tools/lib/show_timing.h"

#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <cmath>

#include "driver/sine_table.h"
#include "scenes/captions.h"
#include "scenes/scene_math.h"

double OrderTime::span(int first, int end) const {
    first = std::clamp(first, 0, rows);
    end = std::clamp(end, 0, rows);
    return row_start[size_t(end)] - row_start[size_t(first)];
}

bool module_order_times(const std::vector<uint8_t>& xm, std::vector<OrderTime>* orders, std::string* error) {
    orders->clear();
    int status = 0;
    openmpt_module* module = openmpt_module_create_from_memory2(
        xm.data(), xm.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, &status,
        nullptr, nullptr);
    if (module == nullptr) {
        *error = "the module does not load (libopenmpt error " + std::to_string(status) + ")";
        return false;
    }
    const int32_t count = openmpt_module_get_num_orders(module);
    const double duration = openmpt_module_get_duration_seconds(module);
    std::vector<double> starts;
    for (int32_t o = 0; o < count; ++o) {
        OrderTime order;
        order.rows = openmpt_module_get_pattern_num_rows(module, openmpt_module_get_order_pattern(module, o));
        // Seeking to each row is done for its return value, the position in seconds from the start
        // of the module.
        for (int32_t r = 0; r < order.rows; ++r)
            order.row_start.push_back(openmpt_module_set_position_order_row(module, o, r));
        order.start = order.row_start.empty() ? 0.0 : order.row_start.front();
        orders->push_back(std::move(order));
    }
    openmpt_module_destroy(module);
    // A second pass, because an order's length needs the start of the order after it. row_start
    // becomes relative while start stays absolute, and the closing entry lets span reach the end:
    // 64 rows of 0.12 s put 7.68 in entry 64.
    for (size_t o = 0; o < orders->size(); ++o) {
        OrderTime& order = (*orders)[o];
        const double end = o + 1 < orders->size() ? (*orders)[o + 1].start : duration;
        order.seconds = end - order.start;
        for (double& t : order.row_start) t -= order.start;
        order.row_start.push_back(order.seconds);
    }
    if (orders->empty()) {
        *error = "the module has no orders";
        return false;
    }
    return true;
}

const char* order_scene_name(int order) {
    if (order <= 5) return "opening";
    if (order <= 8) return "second";
    if (order <= 11) return "third";
    return "fourth";
}

int32_t clock_after(double seconds) { return static_cast<int32_t>(std::floor(70.0 * seconds)); }

// The picture's y in the opening's orders 1 to 3: 200 - t/4, 200 - t/2 - 40, 200 - t - 60.
int32_t opening_picture_y(int order, int32_t t) {
    constexpr int32_t H = 200;
    switch (order) {
    case 1: return H - t / 4;
    case 2: return H - t / 2 - 40;
    case 3: return H - t - 60;
    default: return H;
    }
}

int32_t resting_picture_y(int32_t mago_rise) { return 200 - mago_rise - 60; }

// The overlap of y to y + height with 0 to 200: y = -20 and height 100 give 80 - 0 = 80. A picture
// below the frame would give a negative count, cut to 0.
int32_t rows_on_frame(int32_t y, int32_t height) {
    return std::max(0, std::min(200, y + height) - std::max(0, y));
}

OpeningPath opening_path(const std::vector<OrderTime>& orders, int32_t picture_height) {
    OpeningPath path;
    for (int o = 1; o <= 3 && o < int(orders.size()); ++o) {
        // The clock restarts on the order's first frame and has reached the
        // order's length on its last.
        path.start_y[o] = opening_picture_y(o, 0);
        // If order 1 lasts 1.92 s, the clock reaches 134 and the picture ends at 200 - 33 = 167;
        // order 2 starts at 160, a jump of 7.
        path.end_y[o] = opening_picture_y(o, clock_after(orders[size_t(o)].seconds));
    }
    if (orders.size() > 3) path.mago_rise = clock_after(orders[3].seconds);
    path.rest_y = resting_picture_y(path.mago_rise);
    path.rest_rows = rows_on_frame(path.rest_y, picture_height);
    return path;
}

double shortest_caption_seconds(const OrderTime& order4) {
    double shortest = 1e9;
    for (int c = 0; c < caption_count; ++c) shortest = std::min(shortest, order4.span(8 * c, 8 * c + 8));
    return shortest;
}

Leap dolphin_leap(const Dolphin& dolphin) {
    int32_t table[1280];
    build_sine_table(table, 1024, 16, 1.0f);   // the show's own sine table
    Leap leap;
    leap.top_y = dolphin.base;
    // A base of 220 or 240 already lies below the frame, so y >= 200 may end the leap only after
    // the dolphin has shown above row 200.
    bool risen = false;
    for (int32_t t = 0; t < 70 * 60; ++t) {
        const int64_t angle = truncate_to_int32(dolphin.speed * t);
        const int32_t y = dolphin.base - static_cast<int32_t>((int64_t(dolphin.amplitude) * table[angle & 1023]) >> 16);
        if (y < leap.top_y) {
            leap.top_y = y;
            leap.peak_seconds = t / 70.0;
        }
        if (y < 200) risen = true;
        if (risen && y >= 200) {
            leap.gone_seconds = t / 70.0;
            break;
        }
    }
    return leap;
}

double last_word_seconds(const OrderTime& order) {
    const int last = word_rows[3];
    return order.rows > last ? order.span(last, order.rows) : 0.0;
}

// Only whole groups of eight rows count: 60 rows give seven, and the last four are left out. Under
// eight rows the result is 0, not the 1e9 the search starts from.
double shortest_lyric_word_seconds(const OrderTime& order) {
    double shortest = 1e9;
    for (int r = 0; r + 8 <= order.rows; r += 8) shortest = std::min(shortest, order.span(r, r + 8));
    return order.rows >= 8 ? shortest : 0.0;
}
