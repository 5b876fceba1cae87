// A floating-point picture canvas for drawing content: premultiplied RGB with
// coverage (alpha), anti-aliased filled contours, solid and gradient paints,
// several blend rules and a glow (bloom) pass.
#pragma once
#include <cstdint>
#include <vector>

struct Rgb {
    float r = 0, g = 0, b = 0;
};

struct Canvas {
    int width = 0;
    int height = 0;
    std::vector<Rgb> colour;     // premultiplied: the picture composited on black
    std::vector<float> alpha;    // coverage 0..1
};

enum class PaintKind { solid, linear, radial };

// A paint gives every point a colour; gradients run from `from` to `to`.
struct Paint {
    PaintKind kind = PaintKind::solid;
    Rgb from{1, 1, 1};
    Rgb to{1, 1, 1};
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // linear: start and end point
    float radius = 1;                       // radial: centre x0, y0
};

// over: normal painting; add: light added on top (alpha grows too);
// light: added only where the canvas already has coverage; multiply: shade
// what is there; erase: remove coverage.
enum class Blend { over, add, light, multiply, erase };

struct Point {
    float x = 0, y = 0;
};
using Contour = std::vector<Point>;

// Pixel coverage of a shape inside its bounding box.
struct Coverage {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<float> value;   // width x height, 0..1
};

void canvas_create(Canvas* canvas, int width, int height);
void canvas_fill(Canvas* canvas, Rgb colour);

Rgb paint_at(const Paint& paint, float x, float y);

// Contours (closed implicitly) filled with the non-zero or even-odd rule,
// sampled on 16 sub-rows per pixel with exact horizontal coverage.
Coverage rasterise_contours(const std::vector<Contour>& contours, bool even_odd,
                            int canvas_width, int canvas_height);

void canvas_apply(Canvas* canvas, const Coverage& coverage, const Paint& paint, Blend blend,
                  float opacity);

// Gaussian blur (sigma in pixels) of the canvas's light above threshold (per
// channel, 0..1) added back onto it, scaled by strength and tinted; also grows
// the coverage around bright parts.
void canvas_glow(Canvas* canvas, float sigma, float strength, Rgb tint, float threshold);

// Deterministic film grain: every covered pixel's colour is scaled by a
// factor in 1 +- amount.
void canvas_grain(Canvas* canvas, float amount, uint32_t seed);

// Shape helpers producing contours.
Contour ellipse_contour(float cx, float cy, float rx, float ry, float angle_degrees);
Contour rounded_rect_contour(float x, float y, float w, float h, float radius);
// A stroke from (x0, y0) to (x1, y1) whose width runs from w0 to w1, with round ends.
Contour taper_contour(float x0, float y0, float x1, float y1, float w0, float w1);
