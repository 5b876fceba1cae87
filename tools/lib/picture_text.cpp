/*
 * Sets one line of text with FreeType and appends its glyph outlines as contours. text_contours
 * looks up the glyphs, measures their advances to find the aligned start, then decomposes each
 * outline. FreeType hands the outline segments to the callbacks, which share a Flattener that maps
 * font units to output coordinates and turns curves into short lines. Glyphs are loaded unscaled,
 * so all sizing happens here.
 */
#include "tools/lib/picture_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace {

struct Flattener {
    std::vector<Contour>* contours;
    float scale, origin_x, origin_y, slant;
    // End of the previous segment, already mapped; the curve callbacks start from it, so every
    // callback must update it.
    Point last;
    // Font y points up and output y down, hence the subtraction; slant shifts x in proportion to
    // height. With scale 0.01, slant 0.2 and origin (10, 50), the font point (500, 1000) maps to
    // (17, 40).
    Point map(const FT_Vector* v) const {
        const float x = float(v->x) * scale, y = float(v->y) * scale;
        return {origin_x + x + y * slant, origin_y - y};
    }
};

constexpr int curve_steps = 8;

// Starts a new contour. Returning 0 here and in the other callbacks tells FreeType to continue.
int move_to(const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    f->contours->emplace_back();
    f->last = f->map(to);
    f->contours->back().push_back(f->last);
    return 0;
}

int line_to(const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    f->last = f->map(to);
    f->contours->back().push_back(f->last);
    return 0;
}

int conic_to(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    // Mapping the control points first gives the same curve as mapping each computed point,
    // because the mapping is affine.
    const Point p0 = f->last, p1 = f->map(control), p2 = f->map(to);
    for (int i = 1; i <= curve_steps; ++i) {
        const float t = float(i) / curve_steps, u = 1 - t;
        f->contours->back().push_back({u * u * p0.x + 2 * u * t * p1.x + t * t * p2.x,
                                       u * u * p0.y + 2 * u * t * p1.y + t * t * p2.y});
    }
    f->last = p2;
    return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* f = static_cast<Flattener*>(user);
    const Point p0 = f->last, p1 = f->map(c1), p2 = f->map(c2), p3 = f->map(to);
    for (int i = 1; i <= curve_steps; ++i) {
        const float t = float(i) / curve_steps, u = 1 - t;
        const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        f->contours->back().push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x,
                                       a * p0.y + b * p1.y + c * p2.y + d * p3.y});
    }
    f->last = p3;
    return 0;
}

// Releases FreeType on every return path. The face goes before the library that owns it, and the
// null checks cover a failed start.
struct Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
};

}  // namespace

bool text_contours(const TextSetting& setting, const std::string& text,
                   std::vector<Contour>* contours, std::string* error) {
    Face f;
    if (FT_Init_FreeType(&f.library) != 0) {
        *error = "cannot start FreeType";
        return false;
    }
    if (FT_New_Face(f.library, setting.face_path.c_str(), 0, &f.face) != 0) {
        *error = "cannot read the face " + setting.face_path;
        return false;
    }
    // Output units per font unit: size 20 on a 1000-unit em gives 0.02, so an advance of 600
    // becomes 12.
    const float scale = setting.size / float(f.face->units_per_EM);

    // First pass: the advance of the whole text, for alignment.
    std::vector<FT_UInt> glyphs;
    // Each byte is looked up as one character code; unsigned keeps codes above 127 from turning
    // negative.
    for (unsigned char c : text) {
        const FT_UInt index = FT_Get_Char_Index(f.face, c);
        // Index 0 is the missing-glyph box, reported as an error instead of drawn.
        if (index == 0) {
            *error = std::string("the face ") + setting.face_path + " has no character '" +
                     char(c) + "'";
            return false;
        }
        glyphs.push_back(index);
    }
    // pen[i] is the offset of glyph i, and the extra last entry is the total width.
    std::vector<float> pen(glyphs.size() + 1, 0.0f);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        if (FT_Load_Glyph(f.face, glyphs[i], FT_LOAD_NO_SCALE) != 0) {
            *error = "cannot load a glyph of " + setting.face_path;
            return false;
        }
        float advance = float(f.face->glyph->advance.x) * scale;
        if (i + 1 < glyphs.size() && FT_HAS_KERNING(f.face)) {
            FT_Vector kern{};
            FT_Get_Kerning(f.face, glyphs[i], glyphs[i + 1], FT_KERNING_UNSCALED, &kern);
            advance += float(kern.x) * scale;
        }
        // Tracking goes between glyphs, not after the last, so it does not upset alignment.
        // Advances 10 and 12 with tracking 1 give offsets 0, 11 and 23; centred on 100, the text
        // starts at 88.5.
        pen[i + 1] = pen[i] + advance + (i + 1 < glyphs.size() ? setting.tracking : 0);
    }
    const float width = pen.back();
    float start = setting.x;
    if (setting.align == 1) start -= width;
    if (setting.align == 2) start -= width / 2;

    FT_Outline_Funcs funcs{};
    funcs.move_to = move_to;
    funcs.line_to = line_to;
    funcs.conic_to = conic_to;
    funcs.cubic_to = cubic_to;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        // The face holds one loaded glyph at a time, so each is loaded again here. Bitmap glyphs
        // have no outline and are refused.
        if (FT_Load_Glyph(f.face, glyphs[i], FT_LOAD_NO_SCALE) != 0 ||
            f.face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            *error = "cannot load the outline of a glyph of " + setting.face_path;
            return false;
        }
        Flattener flat{contours, scale, start + pen[i], setting.y, setting.slant, {}};
        if (FT_Outline_Decompose(&f.face->glyph->outline, &funcs, &flat) != 0) {
            *error = "cannot decompose a glyph outline of " + setting.face_path;
            return false;
        }
    }
    return true;
}
