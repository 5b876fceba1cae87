// The show's timing with a given module: where each order begins and how
// long its rows last by the replay engine's own clock, and where the scenes'
// formulas then put what they draw. The content timing sheet and the content
// tests both read it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct OrderTime {
    int rows = 0;                    // rows of the order's pattern
    double start = 0.0;              // seconds from the start of the module
    double seconds = 0.0;            // until the next order begins (the last: the module's end)
    std::vector<double> row_start;   // seconds from the order's start; rows + 1 entries, the last = seconds

    // Seconds from the start of row first to the start of row end (both cut to 0..rows).
    double span(int first, int end) const;
};

// Every order of the module in play order, timed by libopenmpt.
bool module_order_times(const std::vector<uint8_t>& xm, std::vector<OrderTime>* orders, std::string* error);

// The scene the show draws during an order, as the intro chooses it:
// "opening" (orders 0 to 5), "second" (6 to 8), "third" (9 to 11), "fourth".
const char* order_scene_name(int order);

// The music clock (70 ticks a second) an order has reached after some seconds.
int32_t clock_after(double seconds);

// The conjurer of the opening: its top row on the frame in orders 1 to 3 at
// clock t, and at rest in orders 4 to 6 after order 3 ended at mago_rise.
int32_t opening_picture_y(int order, int32_t t);
int32_t resting_picture_y(int32_t mago_rise);

// How many of a picture's rows lie on the 200-row frame when its top is at y.
int32_t rows_on_frame(int32_t y, int32_t height);

struct OpeningPath {
    int32_t start_y[4] = {};   // orders 1..3: top row at the order's first frame
    int32_t end_y[4] = {};     //              and at its last
    int32_t mago_rise = 0;     // the clock at the end of order 3
    int32_t rest_y = 0;        // top row in orders 4 to 6
    int32_t rest_rows = 0;     // rows of the picture on the frame at rest
    // Rows the picture jumps at the change from order n to n + 1 (n = 1, 2),
    // positive when it jumps up.
    int32_t jump(int order) const { return end_y[order] - start_y[order + 1]; }
};
OpeningPath opening_path(const std::vector<OrderTime>& orders, int32_t picture_height);

// The shortest time one of the eight captions of order 4 stays on screen.
double shortest_caption_seconds(const OrderTime& order4);

// A dolphin of the third scene, y = base - ((amplitude x sine(trunc(speed x t))) >> 16):
// when its first leap is highest and when it is back below the frame.
struct Leap {
    double peak_seconds = 0.0;
    double gone_seconds = 0.0;
    int32_t top_y = 0;
};
struct Dolphin {
    int order;
    int32_t x, base, amplitude;
    double speed;
};
constexpr Dolphin dolphins[4] = {
    {10, 180, 220, 160, 2.8}, {10, 260, 240, 196, 2.5}, {11, 160, 220, 160, 2.4}, {11, 240, 240, 196, 2.6}};
Leap dolphin_leap(const Dolphin& dolphin);

// The word pictures of orders 10 and 11 appear from rows 33, 40, 48 and 56;
// the time the last of them stays, 0 if the order never reaches it.
constexpr int word_rows[4] = {33, 40, 48, 56};
double last_word_seconds(const OrderTime& order);

// The lyric: a line every 32 rows from order 12 on, a word every 8 rows.
constexpr int first_lyric_order = 12;
constexpr int lyric_rows = 32;
// The shortest time a word of the order stays before the next word or line.
double shortest_lyric_word_seconds(const OrderTime& order);
