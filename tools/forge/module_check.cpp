/*
 * Turns the measured orders of a module into plain sentences about what a viewer would miss.
 * module_misses first reports each scene whose first order is not there, then runs the rise,
 * caption, word picture and lyric checks, which append to the same list. Orders the module lacks
 * are left out of those later checks, so a short module gives fewer sentences there. An empty list
 * means that none of the checks found a miss.
 */
#include "tools/forge/module_check.h"

#include <algorithm>
#include <cstdio>

#include "scenes/captions.h"
#include "scenes/lyrics.h"

namespace {

// Every number travels as a double, so patterns must use %.0f even for counts and rows; %d would
// not match the argument. Text past 239 characters is cut.
std::string format(const char* pattern, double a = 0, double b = 0, double c = 0, double d = 0) {
    char text[240];
    std::snprintf(text, sizeof text, pattern, a, b, c, d);
    return text;
}

// The first order of each scene and what the viewer sees there.
struct SceneStart {
    size_t order;
    const char* what;
};
constexpr SceneStart scene_starts[] = {
    {1, "the opening's conjurer never rises"},
    {4, "the captions never show"},
    {5, "the logo never shows"},
    {6, "the second scene (the fade out) never comes"},
    {9, "the third scene (the eyes and the dolphins) never comes"},
    {first_lyric_order, "the fourth scene (the lyric) never comes"},
};

void check_rise(const std::vector<OrderTime>& orders, int32_t mago_height, std::vector<std::string>* misses) {
    const OpeningPath path = opening_path(orders, mago_height);
    // Orders 1 and 2 must end above where the next one starts, or the
    // conjurer falls back and rises again.
    for (int o = 1; o <= 2 && size_t(o + 1) < orders.size(); ++o) {
        const int32_t jump = path.jump(o);
        if (jump >= 0) continue;
        // The longest order o that still ends at or above the next start.
        int32_t ticks = 0;
        while (opening_picture_y(o, ticks + 1) >= path.start_y[o + 1]) ++ticks;
        // Dividing by 70.0 turns ticks into seconds, so a search that stops at 105 ticks advises
        // at most 1.50 s; -jump gives the fall as a positive number of rows.
        misses->push_back(format("order %.0f lasts %.2f s: the conjurer falls back %.0f rows at its end and "
                                 "rises again (at most %.2f s keeps the rise going)",
                                 o, orders[size_t(o)].seconds, -jump, ticks / 70.0));
    }
    if (orders.size() <= 4) return;
    if (path.rest_y < 0) {
        misses->push_back(format("order 3 lasts %.2f s: the conjurer rests at row %.0f, its top %.0f rows off the "
                                 "top of the screen (at most %.2f s keeps its head on the screen)",
                                 orders[3].seconds, path.rest_y, -path.rest_y, 140 / 70.0));
    } else if (path.rest_y + mago_height > 200 && 10 * (path.rest_y + mago_height - 200) > mago_height) {
        // Up to a tenth of the picture may hang below row 200. With 220 rows, resting at row 2
        // leaves 22 below and passes, since 220 > 220 is false; row 3 leaves 23 and is reported.
        misses->push_back(format("order 3 lasts %.2f s: the conjurer rests at row %.0f, %.0f of its %.0f rows "
                                 "below the screen",
                                 orders[3].seconds, path.rest_y, path.rest_y + mago_height - 200, mago_height));
    }
}

void check_captions(const OrderTime& order4, std::vector<std::string>* misses) {
    // Rounds up, as a caption that gets even one of its 8 rows is seen: 50 rows give 57 / 8 = 7
    // captions, so number 7 never shows, while 57 to 63 rows give 8 with the last cut short.
    const int shown = std::min(caption_count, (order4.rows + 7) / 8);
    if (shown < caption_count)
        misses->push_back(format("order 4 has %.0f rows: captions %.0f to 7 never show (a caption takes 8 rows; "
                                 "64 rows show all eight)",
                                 order4.rows, shown));
    else if (order4.rows < 8 * caption_count)
        misses->push_back(format("order 4 has %.0f rows: caption 7 is cut short", order4.rows));
}

void check_word_pictures(const std::vector<OrderTime>& orders, std::vector<std::string>* misses) {
    for (size_t o = 10; o <= 11 && o < orders.size(); ++o) {
        int missing = 0;
        // Rows count from 0, so a picture due at row 48 needs at least 49 rows; an order of 48
        // rows misses those at 48 and 56.
        for (int row : word_rows) missing += orders[o].rows <= row;
        if (missing > 0)
            misses->push_back(format("order %.0f has %.0f rows: %.0f of its 4 word pictures never show (they "
                                     "come at rows 33, 40, 48 and 56)",
                                     double(o), orders[o].rows, missing));
    }
}

// The lyric as the fourth scene steps through it: a line begins on row 0 of
// each 32, and the next is taken at row 24 (the last line stays).
void check_lyric(const std::vector<OrderTime>& orders, std::vector<std::string>* misses) {
    if (orders.size() <= size_t(first_lyric_order)) return;
    bool begun[lyric_line_count] = {}, whole[lyric_line_count] = {};
    // index moves on only at row 24 and carries over between orders. An order of 24 rows ends
    // before that, so the next order begins the same line again.
    int index = 0;
    for (size_t o = size_t(first_lyric_order); o < orders.size(); ++o)
        for (int row = 0; row < orders[o].rows; ++row) {
            if (row % lyric_rows == 0) begun[index] = true;
            if (row % lyric_rows == 24) {
                whole[index] = true;
                if (index + 1 < lyric_line_count) ++index;
            }
        }
    // Lines begin in sequence, so stepping back over the unbegun tail leaves the count of lines
    // begun, which is also the index of the first that never comes.
    int first_missing = lyric_line_count;
    while (first_missing > 0 && !begun[first_missing - 1]) --first_missing;
    for (int l = 0; l < first_missing; ++l)
        if (begun[l] && !whole[l]) misses->push_back(format("lyric line %.0f is cut short before its last word", l));
    if (first_missing < lyric_line_count)
        misses->push_back(format("lyric lines %.0f to %.0f never come (the orders from %.0f on hold %.0f lines of "
                                 "32 rows each)",
                                 first_missing, lyric_line_count - 1, first_lyric_order, first_missing));
}

}  // namespace

std::vector<std::string> module_misses(const std::vector<OrderTime>& orders, int32_t mago_height) {
    std::vector<std::string> misses;
    // A size equal to s.order already counts as missing: 5 orders are numbered 0 to 4.
    for (const SceneStart& s : scene_starts)
        if (orders.size() <= s.order)
            misses.push_back(format("the module has %.0f orders, no order %.0f: ", double(orders.size()),
                                    double(s.order)) +
                             s.what);
    check_rise(orders, mago_height, &misses);
    if (orders.size() > 4) check_captions(orders[4], &misses);
    check_word_pictures(orders, &misses);
    check_lyric(orders, &misses);
    return misses;
}
