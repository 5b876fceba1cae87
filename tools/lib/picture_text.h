// Lettering for pictures: a text set in a TrueType/OpenType face, turned into
// filled contours (the glyph outlines, curves flattened) so that it is drawn
// with the same paints, blends and anti-aliasing as every other shape.
#pragma once
#include <string>
#include <vector>

#include "tools/lib/picture_canvas.h"

struct TextSetting {
    std::string face_path;
    float size = 32;        // em height in pixels
    float x = 0;            // baseline point; see align
    float y = 0;
    int align = 0;          // 0: x is the left edge, 1: the right edge, 2: the centre
    float tracking = 0;     // extra pixels between letters
    float slant = 0;        // horizontal shear per pixel above the baseline
};

// Contours of the text (non-zero fill rule). False with a message when the
// face cannot be read or a character is missing from it.
bool text_contours(const TextSetting& setting, const std::string& text,
                   std::vector<Contour>* contours, std::string* error);
