/*
 * Turns archive members into labelled tiles and packs the tiles onto one RGB565 canvas. The
 * members are copied, the two fonts are bound first because both labels and samples need them, and
 * then pictures, palette swatches and font samples become Item values that own their pixels. A
 * shelf layout places those items in order, growing the Sheet downwards before it draws. Text
 * reaches the canvas through draw_text with copy_glyph as its pixel operation. The RGBA image is
 * made last, so the caller's image stays untouched on failure.
 */
#include "tools/forge/contact_sheet.h"

#include <algorithm>
#include <cstring>

#include "formats/font.h"
#include "formats/image.h"
#include "tools/lib/palette_file.h"

namespace {

constexpr int sheet_width = 1000;
constexpr int margin = 16;
constexpr int gap = 14;
constexpr uint16_t background = 0x18C3;     // dark slate
constexpr uint16_t checker_dark = 0x2945;
constexpr uint16_t checker_light = 0x39C7;

struct Sheet {
    int width = sheet_width;
    int height = 0;
    std::vector<uint16_t> pixels;
    // The width is fixed and rows lie one after another, so a resize appends background rows and
    // leaves the pixels drawn so far at their x and y. It may move the storage, though, so take
    // pixels.data() again after a call.
    void grow(int rows) {
        if (rows <= height) return;
        pixels.resize(size_t(width) * rows, background);
        height = rows;
    }
};

// Glyph operation for labels: copies every non-black glyph pixel.
void copy_glyph(uint16_t* target, const uint16_t* glyph, int32_t x, int32_t y, int32_t w,
                int32_t h, int32_t W, int32_t H) {
    for (int32_t gy = 0; gy < h; ++gy)
        for (int32_t gx = 0; gx < w; ++gx) {
            // Clipping is done per pixel, so a glyph that crosses an edge of the W x H target
            // loses just the part outside.
            const int32_t tx = x + gx, ty = y + gy;
            const uint16_t p = glyph[gy * w + gx];
            if (tx >= 0 && ty >= 0 && tx < W && ty < H && p != 0) target[ty * W + tx] = p;
        }
}

struct Item {
    std::string label;
    int width = 0, height = 0;
    std::vector<uint16_t> pixels;   // 0x0000 shown as the checker pattern
    // Tells a transparent 0x0000 from a real black one: pictures keep true, while swatches and
    // font samples set false so that their black stays black.
    bool checker = true;
};

}  // namespace

bool make_contact_sheet(const std::vector<ContentMember>& members, RgbaImage* sheet_png,
                        std::string* error) {
    // The bound fonts are used until the last label is drawn, so this vector has to stay alive and
    // must not be resized before then.
    std::vector<ContentMember> copies = members;   // binding needs writable blocks
    FontRecord label_font{}, caption_font{};
    bool have_label = false, have_caption = false;
    std::vector<Item> items;
    for (ContentMember& m : copies) {
        if (m.name == "novela.dfn")
            have_label = font_bind(&label_font, m.bytes.data(), m.bytes.size()) == 0;
        if (m.name == "font22.dfn")
            have_caption = font_bind(&caption_font, m.bytes.data(), m.bytes.size()) == 0;
    }
    if (!have_label || !have_caption) {
        *error = "contact sheet: the fonts novela.dfn and font22.dfn do not bind";
        return false;
    }
    for (ContentMember& m : copies) {
        // The test finds the extension anywhere in the name, not just at its end. Names with
        // neither .dif nor .pal, such as the fonts, make no item here.
        if (m.name.find(".dif") != std::string::npos) {
            const ImageRecord* record = image_bind(m.bytes.data(), m.bytes.size());
            if (record == nullptr) {
                *error = "contact sheet: " + m.name + " does not bind";
                return false;
            }
            Item item{m.name, int(record->width), int(record->height), {}};
            // The pixels are copied out before image_release, so the item does not depend on the
            // bound record.
            item.pixels.assign(record->pixels, record->pixels + size_t(record->width) * record->height);
            items.push_back(std::move(item));
            image_release(m.bytes.data());
        } else if (m.name.find(".pal") != std::string::npos) {
            const RgbaImage swatch = palette_swatch(m.bytes, 8);
            Item item{m.name, int(swatch.width), int(swatch.height), {}, false};
            for (size_t i = 0; i < size_t(swatch.width) * swatch.height; ++i) {
                const uint8_t* p = &swatch.pixels[i * 4];
                // Keeps the top 5, 6 and 5 bits of red, green and blue; the fourth byte is
                // ignored. For 255, 128, 0 this gives 0xF800 | 0x0400 | 0 = 0xFC00.
                item.pixels.push_back(uint16_t((p[0] & 0xF8) << 8 | (p[1] & 0xFC) << 3 | p[2] >> 3));
            }
            items.push_back(std::move(item));
        }
    }
    // Font samples, drawn on black as the scenes add them.
    const struct {
        const char* name;
        const FontRecord* font;
        const char* lines[2];
    } samples[] = {
        {"font22.dfn", &caption_font, {"A ZORIDERE PARTY  0123456789", "abcdefghijklm !?&@ \xC4\xD6\xDC\xE9"}},
        {"novela.dfn", &label_font, {"The quick brown fox jumps over", "the lazy dog. 0123456789 \xE0\xE9\xF1\xF6"}},
    };
    for (const auto& s : samples) {
        const int line_height = font_height(s.font) + 4;
        // The wider of the two lines sets the sample's width, with 8 pixels added on each side.
        // With a font height of 22 the line height is 26, the item is 2 * 26 + 12 = 64 rows high,
        // and the lines are drawn at y 32 and 58.
        int w = 0;
        for (const char* line : s.lines) w = std::max(w, int(text_width(s.font, line)));
        Item item{s.name, w + 16, 2 * line_height + 12, {}, false};
        item.pixels.assign(size_t(item.width) * item.height, 0x0000);
        for (int l = 0; l < 2; ++l)
            draw_text(s.font, align_left, item.pixels.data(), 8, 6 + (l + 1) * line_height, item.width,
                      item.height, copy_glyph, "%s", s.lines[l]);
        items.push_back(std::move(item));
    }

    // Shelf layout: items left to right, a new shelf when the row is full.
    Sheet sheet;
    const int label_height = font_height(&label_font) + 6;
    int x = margin, y = margin, shelf = 0;
    sheet.grow(margin);
    for (const Item& item : items) {
        // The first test keeps an item that already stands at the left margin from opening
        // another, empty shelf. With a width of 1000 the row ends at 984: an item 320 wide at x
        // 700 would reach 1020, so it moves down.
        if (x > margin && x + item.width > sheet.width - margin) {
            x = margin;
            y += shelf + label_height + gap;
            shelf = 0;
        }
        // Has to come before the drawing below, which writes straight into the rows. At y 16, a
        // 400-row item with a label height of 20 needs 16 + 400 + 20 + 14 + 16 = 466 rows.
        sheet.grow(y + item.height + label_height + gap + margin);
        for (int iy = 0; iy < item.height; ++iy)
            for (int ix = 0; ix < item.width; ++ix) {
                uint16_t p = item.pixels[size_t(iy) * item.width + ix];
                // Squares of 8 x 8 pixels, counted from the item's own corner: (8, 0) gives 1 and
                // is light, (8, 8) gives 2 and is dark.
                if (p == 0 && item.checker) p = ((ix / 8 + iy / 8) & 1) ? checker_light : checker_dark;
                sheet.pixels[size_t(y + iy) * sheet.width + x + ix] = p;
            }
        // Passed through "%s" below, so that a percent sign in a member name is not read as a
        // format.
        const std::string label =
            item.label + "  " + std::to_string(item.width) + "x" + std::to_string(item.height);
        draw_text(&label_font, align_left, sheet.pixels.data(), x, y + item.height + label_height,
                  sheet.width, sheet.height, copy_glyph, "%s", label.c_str());
        // The tallest item so far decides how far down the next shelf starts.
        shelf = std::max(shelf, item.height);
        // Steps by the wider of picture and label, so a long name under a narrow picture does not
        // run into its neighbour.
        x += std::max(item.width, int(text_width(&label_font, label.c_str()))) + gap;
    }
    *sheet_png = rgba_from_565(sheet.pixels.data(), uint32_t(sheet.width), uint32_t(sheet.height));
    return true;
}
