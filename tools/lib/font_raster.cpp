/*
 * Renders characters of a TrueType or OpenType face with FreeType into the fixed-height cells of a
 * DfnFont. It works in two passes: the first renders every asked code into an Ink and measures how
 * far the ink reaches above and below the baseline; the second places the inks in cells and
 * colours them. The split is needed because height, baseline and row colours depend on all
 * characters together. Settings are checked before FreeType starts, and asked codes that the face
 * lacks are collected into one message.
 */
#include "tools/lib/font_raster.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "raster/pixels.h"

namespace {

std::string freetype_message(FT_Error code) {
    // FreeType returns null here unless it was built with its error texts, so the common codes are
    // worded below.
    if (const char* text = FT_Error_String(code)) return text;
    switch (code) {
    case FT_Err_Cannot_Open_Resource: return "cannot open the file";
    case FT_Err_Unknown_File_Format:
    case FT_Err_Invalid_File_Format: return "not a TrueType/OpenType face";
    case FT_Err_Invalid_Pixel_Size: return "the face has no such pixel size";
    case FT_Err_Out_Of_Memory: return "out of memory";
    default: return "FreeType error " + std::to_string(code);
    }
}

// A rendered character before it is placed in its cell.
struct Ink {
    // True for a space too, which has an advance but no rows; false means that the code was not
    // asked for or is not in the face.
    bool present = false;
    int left = 0;         // bitmap origin relative to the pen position
    int top = 0;          // rows above the baseline
    int advance = 0;      // pixels
    int width = 0, rows = 0;
    std::vector<uint8_t> coverage;   // rows x width, 0..255
};

// Owns both handles, so every return from rasterise_font frees them. The face goes first because
// it belongs to the library; null checks cover a start that failed halfway.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

// A code that the face lacks is not an error here: the result is true and ink stays not present,
// which the caller turns into its list. False is kept for FreeType failures.
bool render_character(FT_Face face, int code, Ink* ink, std::string* error) {
    FT_UInt index = FT_Get_Char_Index(face, FT_ULong(code));
    if (index == 0) return true;   // not in the face: no glyph
    FT_Error status = FT_Load_Glyph(face, index, FT_LOAD_DEFAULT);
    if (status == 0) status = FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
    if (status != 0) {
        *error = "cannot render character " + std::to_string(code) + ": " +
                 freetype_message(status);
        return false;
    }
    // The slot belongs to the face and is overwritten by the next load, so everything needed later
    // is copied into ink.
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    ink->present = true;
    ink->left = slot->bitmap_left;
    ink->top = slot->bitmap_top;
    // The advance is in 1/64 pixel; adding 32 rounds to the nearest: 672 (10.5 pixels) gives 704
    // >> 6 = 11.
    ink->advance = int((slot->advance.x + 32) >> 6);
    ink->width = int(bitmap.width);
    ink->rows = int(bitmap.rows);
    ink->coverage.resize(size_t(ink->width) * ink->rows);
    // Rows are stepped by pitch in the source, since FreeType may pad them, but are stored tightly
    // packed in coverage.
    for (int row = 0; row < ink->rows; ++row)
        for (int column = 0; column < ink->width; ++column)
            ink->coverage[size_t(row) * ink->width + column] =
                bitmap.buffer[row * bitmap.pitch + column];
    return true;
}

uint32_t channel(uint32_t colour, int shift) { return (colour >> shift) & 0xFF; }

// Gradient colour of a row, each channel interpolated from top to bottom.
uint32_t gradient(const FontRasterSettings& settings, int row, int height) {
    uint32_t colour = 0;
    for (int shift : {16, 8, 0}) {
        int top = int(channel(settings.top_colour, shift));
        int bottom = int(channel(settings.bottom_colour, shift));
        // A single row takes the top colour, which also avoids a division by 0. From 0 to 255 over
        // 5 rows, row 2 gets 255 * 2 / 4 = 127.
        int value = height > 1 ? top + (bottom - top) * row / (height - 1) : top;
        colour |= uint32_t(value) << shift;
    }
    return colour;
}

// A pixel's coverage through the edge levels.
uint32_t edge_level(const FontRasterSettings& settings, uint32_t cover) {
    if (cover <= settings.edge_low) return 0;
    if (cover >= settings.edge_high) return 255;
    // Stretches the range between the edges to 0 to 255, rounded by adding half the divisor. With
    // edges 40 and 200, a cover of 120 gives (80 * 255 + 80) / 160 = 128. The divisor is above 0
    // because rasterise_font demands low < high.
    return ((cover - settings.edge_low) * 255 + (settings.edge_high - settings.edge_low) / 2) /
           (settings.edge_high - settings.edge_low);
}

}  // namespace

bool rasterise_font(const FontRasterSettings& settings, DfnFont* font, std::string* error) {
    if (settings.pixel_size == 0 || settings.pixel_size > 255) {
        *error = "pixel size must be 1 to 255";
        return false;
    }
    // The codes index tables of 256 entries below, so a range outside them has to be refused here.
    for (auto [first, last] : settings.ranges) {
        if (first < 0 || last > 255 || first > last) {
            *error = "character range " + std::to_string(first) + "-" + std::to_string(last) +
                     " is not within 0-255";
            return false;
        }
    }
    if (settings.edge_low >= settings.edge_high) {
        *error = "edge levels " + std::to_string(settings.edge_low) + " and " +
                 std::to_string(settings.edge_high) + ": the first must be below the second";
        return false;
    }
    // The same limit that dfn_encode applies, tested here before the rendering work.
    if (settings.author.size() > 20) {
        *error = "author \"" + settings.author + "\" is longer than 20 bytes";
        return false;
    }

    // Opened just to get the system's reason, such as a missing file, through errno; FreeType
    // opens the path again itself.
    if (std::FILE* file = std::fopen(settings.face_path.c_str(), "rb"))
        std::fclose(file);
    else {
        *error = "cannot open face " + settings.face_path + ": " + std::strerror(errno);
        return false;
    }

    FreeTypeFace ft;
    FT_Error status = FT_Init_FreeType(&ft.library);
    if (status == 0) status = FT_New_Face(ft.library, settings.face_path.c_str(), 0, &ft.face);
    if (status != 0) {
        *error = "cannot load face " + settings.face_path + ": " + freetype_message(status);
        return false;
    }
    // A width of 0 makes FreeType use the same size as the height.
    status = FT_Set_Pixel_Sizes(ft.face, 0, settings.pixel_size);
    if (status != 0) {
        *error = settings.face_path + ": cannot set pixel size " +
                 std::to_string(settings.pixel_size) + ": " + freetype_message(status);
        return false;
    }

    std::vector<Ink> inks(256);
    std::vector<bool> asked(256);
    int above = 0, below = 0;   // rows the ink reaches above and below the baseline
    std::string missing;        // asked codes the face has no character for, as ranges
    // run_end starts at -2 so that code 0 does not look like the continuation of a run; a negative
    // run_start means that no run is open.
    int missing_count = 0, run_start = -1, run_end = -2;
    // Writes the open run and closes it: missing codes 65, 66, 67 and 90 become "65-67, 90".
    // Without an open run it does nothing, so it can be called freely.
    auto end_run = [&] {
        if (run_start < 0) return;
        if (!missing.empty()) missing += ", ";
        missing += std::to_string(run_start);
        if (run_end > run_start) {
            missing += '-';
            missing += std::to_string(run_end);
        }
        run_start = -1;
    };
    for (auto [first, last] : settings.ranges) {
        for (int code = first; code <= last; ++code) {
            // Ranges may overlap; a code is rendered and counted once.
            if (asked[code]) continue;
            asked[code] = true;
            if (!render_character(ft.face, code, &inks[code], error)) return false;
            if (!inks[code].present) {
                if (code != run_end + 1) end_run();
                if (run_start < 0) run_start = code;
                run_end = code;
                ++missing_count;
            }
            // Blank characters such as the space do not affect the height.
            if (inks[code].present && inks[code].rows > 0) {
                above = std::max(above, inks[code].top);
                below = std::max(below, inks[code].rows - inks[code].top);
            }
        }
    }
    // The last run is still open when the loop ends, since runs are otherwise closed by the next
    // missing code.
    end_run();
    if (missing_count > 0) {
        *error = settings.face_path + " has no character for " + std::to_string(missing_count) +
                 " of the codes asked (" + missing + "); leave them out of the ranges";
        return false;
    }
    int needed = above + below;
    // A height of 0 in the settings means as many rows as the ink needs. The limit of 255 comes
    // from the one-byte height field.
    int height = settings.height != 0 ? settings.height : needed;
    if (needed > height || height > 255) {
        *error = "the glyphs need " + std::to_string(needed) + " rows, more than the height " +
                 std::to_string(height) + "; choose a smaller pixel size";
        return false;
    }
    // With 15 rows above, 5 below and a height of 24, four rows are spare and the baseline is 15 +
    // 2 = 17. The tallest ink then starts at row 2 and the lowest ends at row 21.
    int baseline = above + (height - needed) / 2;   // spare rows split above and below

    *font = DfnFont{};
    font->author = settings.author;
    font->height = uint8_t(height);
    font->spacing = settings.spacing;
    std::vector<uint32_t> row_colour(height);
    for (int row = 0; row < height; ++row) row_colour[row] = gradient(settings, row, height);

    for (int code = 0; code < 256; ++code) {
        const Ink& ink = inks[code];
        if (!ink.present) continue;
        // The cell spans the advance and any ink that overhangs it.
        int cell_left = std::min(0, ink.left);
        // For left -2, width 14 and advance 10 the cell runs from -2 to 12 and is 14 wide, so the
        // overhang on both sides is kept.
        int cell_right = std::max(ink.advance, ink.left + ink.width);
        int width = cell_right - cell_left;
        // A character with neither ink nor advance keeps width 0, which means no glyph in the
        // font.
        if (width <= 0) continue;
        // The width is stored in one byte. This check comes while the font is being filled, so a
        // caller must not use the font after a failure.
        if (width > 255) {
            *error = "character " + std::to_string(code) + " is " + std::to_string(width) +
                     " pixels wide, more than 255";
            return false;
        }
        DfnGlyph& glyph = font->glyphs[code];
        glyph.width = uint8_t(width);
        glyph.pixels.assign(size_t(width) * height, 0);
        for (int row = 0; row < ink.rows; ++row) {
            // Stays within the cell: top is at most above, and the rows below the baseline are at
            // most below, as measured in the first pass.
            int y = baseline - ink.top + row;
            uint32_t colour = row_colour[y];
            for (int column = 0; column < ink.width; ++column) {
                uint32_t cover = edge_level(settings, ink.coverage[size_t(row) * ink.width + column]);
                // Uncovered pixels keep the 0 they were assigned.
                if (cover == 0) continue;
                // Scales the row colour by coverage, as if drawn over black, rounding to the
                // nearest: 255 at cover 128 gives 128.
                uint32_t r = (channel(colour, 16) * cover + 127) / 255;
                uint32_t g = (channel(colour, 8) * cover + 127) / 255;
                uint32_t b = (channel(colour, 0) * cover + 127) / 255;
                // Shifts the ink so that the cell's left edge is column 0; with left -2 and
                // cell_left -2 the first ink column lands at x 0.
                int x = ink.left - cell_left + column;
                glyph.pixels[size_t(y) * width + x] = pack_rgb565(r, g, b);
            }
        }
    }
    return true;
}

bool rasterise_font_dfn(const FontRasterSettings& settings, std::vector<uint8_t>* bytes,
                        std::string* error) {
    DfnFont font;
    // Encoding runs only after rasterising has succeeded, so error holds the message of the step
    // that failed and bytes is left alone on failure.
    return rasterise_font(settings, &font, error) && dfn_encode(font, bytes, error);
}
