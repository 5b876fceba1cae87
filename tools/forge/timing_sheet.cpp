/*
 * Builds a text table with a line for each order of a module: rows, start, length and what the
 * scene shows. make_timing_sheet times the module and finds the conjurer's height, then leaves the
 * writing to timing_sheet_of, which computes one opening path and asks shows for each line's
 * description. The height comes from binding a copy of the picture, so the members stay unchanged.
 */
#include "tools/forge/timing_sheet.h"

#include <algorithm>
#include <cstdio>

#include "formats/image.h"
#include "scenes/lyrics.h"
#include "tools/lib/show_timing.h"

namespace {

std::string format(const char* pattern, double a = 0, double b = 0, double c = 0, double d = 0,
                   double e = 0) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, a, b, c, d, e);
    return text;
}

// Takes the first member of that name. One that is absent and one that does not bind end in the
// same message, since the break leads to it too.
bool picture_height(const std::vector<ContentMember>& members, const std::string& name, int32_t* height,
                    std::string* error) {
    for (const ContentMember& m : members) {
        if (m.name != name) continue;
        std::vector<uint8_t> copy = m.bytes;   // binding needs a writable block
        const ImageRecord* record = image_bind(copy.data(), copy.size());
        if (record == nullptr) break;
        *height = int32_t(record->height);
        image_release(copy.data());
        return true;
    }
    *error = "timing sheet: " + name + " does not bind";
    return false;
}

// What the scene draws during an order (after the scene's name).
std::string shows(const std::vector<OrderTime>& orders, size_t o, const OpeningPath& path, int32_t mago_height) {
    const OrderTime& order = orders[o];
    switch (o) {
    case 0: return "static";
    case 1:
    case 2:
    case 3: {
        std::string text = format("the conjurer rises, top row %.0f to %.0f", path.start_y[o], path.end_y[o]);
        // Orders 1 and 2 hand over to another rising order, so the step from this end to the next
        // start is given; after order 3 the conjurer rests.
        if (o < 3) text += format(" (then a jump of %.0f rows)", path.jump(int(o)));
        if (o == 3) text += ", red pulses on rows 40, 48, 56";
        return text;
    }
    case 4:
        return format("the conjurer at rest at row %.0f (%.0f of %.0f rows on screen), 8 captions, "
                      "each at least %.2f s",
                      path.rest_y, path.rest_rows, mago_height, shortest_caption_seconds(order));
    case 5: return "the logo flickers over the conjurer at rest";
    case 6: return "the static and the conjurer fade, the logo stays";
    case 7: return "the logo fades out";
    case 8: return "black";
    case 9: return "the eyes fade in";
    case 10:
    case 11: {
        std::string text = "the eyes, dolphins leaping";
        for (const Dolphin& d : dolphins) {
            // Each dolphin whose order matches adds its own times, so the line grows with every
            // leap in this order.
            if (d.order != int(o)) continue;
            const Leap leap = dolphin_leap(d);
            text += format(" (top row %.0f at %.2f s, gone at %.2f s)", leap.top_y, leap.peak_seconds,
                           leap.gone_seconds);
        }
        return text + format(", words from %.2f s, the last for %.2f s", order.row_start[size_t(word_rows[0])],
                             last_word_seconds(order));
    }
    default: {
        int block = 0;
        // Counts the whole 32-row blocks of the lyric orders before this one. After two orders of
        // 64 rows block is 4, and a third of 64 rows gives last = 4 + 2 - 1 = 5: records 4 to 5.
        for (size_t p = first_lyric_order; p < o; ++p) block += orders[p].rows / lyric_rows;
        const int last = block + order.rows / lyric_rows - 1;
        // Past the table's end both numbers stop at the last record, which is the one that
        // repeats.
        return format("lyric records %.0f to %.0f, each word at least %.2f s",
                      std::min(block, lyric_line_count - 1), std::min(last, lyric_line_count - 1),
                      shortest_lyric_word_seconds(order));
    }
    }
}

}  // namespace

bool mago_picture_height(const std::vector<ContentMember>& members, int32_t* height, std::string* error) {
    return picture_height(members, "mago5.dif", height, error);
}

// *sheet is written only when both the timing and the height succeed.
bool make_timing_sheet(const std::vector<uint8_t>& xm, const std::vector<ContentMember>& members,
                       std::string* sheet, std::string* error) {
    std::vector<OrderTime> orders;
    if (!module_order_times(xm, &orders, error)) return false;
    int32_t mago_height = 0;
    if (!mago_picture_height(members, &mago_height, error)) return false;
    *sheet = timing_sheet_of(orders, mago_height);
    return true;
}

std::string timing_sheet_of(const std::vector<OrderTime>& orders, int32_t mago_height) {
    const OpeningPath path = opening_path(orders, mago_height);
    std::string sheet =
        "zorbalux content timing: each order of zorbalux.xm as the replay engine times it\n"
        "(lyric records from 0; the last record repeats once the table ends)\n\n"
        "order  rows   start s  length s  ms/row  what the scene shows\n";
    for (size_t o = 0; o < orders.size(); ++o) {
        const OrderTime& order = orders[o];
        // The field widths match the header line, so change both together. ms/row is the average
        // over the order: 7.68 s over 64 rows gives 120.0.
        sheet += format("%5.0f  %4.0f  %8.2f  %8.2f  %6.1f  ", double(o), order.rows, order.start, order.seconds,
                         1000.0 * order.seconds / order.rows) +
                  order_scene_name(int(o)) + ": " + shows(orders, o, path, mago_height) + "\n";
    }
    // orders must hold at least one entry, as back() on an empty vector is undefined.
    const OrderTime& last = orders.back();
    sheet += format("\nthe module lasts %.2f s, then plays again from order 0\n", last.start + last.seconds);
    return sheet;
}
