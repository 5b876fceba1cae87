/*
 * Paints vector shapes onto a canvas of float colour and alpha. The contour builders return closed
 * point lists, rasterise_contours turns them into a coverage mask clipped to the canvas size, and
 * canvas_apply blends a paint through that mask; glow and grain then work on the canvas as a
 * whole. canvas_create must come first, and the mask must be made for the same canvas size,
 * because canvas_apply does not check bounds. Colour levels are not clamped, so added light may
 * rise above 1.
 */
#include "tools/lib/picture_canvas.h"

#include <algorithm>
#include <cmath>

namespace {

// Vertical coverage comes from 16 sample lines per pixel row, while horizontal coverage is
// computed exactly.
constexpr int sub_rows = 16;
constexpr float pi = 3.14159265358979f;

float clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// A t outside 0..1 would run past the two colours, so paint_at clamps it first.
Rgb mix(Rgb a, Rgb b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Where a contour edge meets a sample line; direction is 1 for an edge going down and -1 for one
// going up, as the non-zero rule needs.
struct Crossing {
    float x;
    int direction;
};

// Adds the span [a, b) of one sub-row to a row of coverage accumulators.
void add_span(std::vector<float>& row, int x_origin, float a, float b, float weight) {
    // The ends move from canvas to row coordinates and are then clipped to the row.
    const int width = int(row.size());
    a -= float(x_origin);
    b -= float(x_origin);
    if (a < 0) a = 0;
    if (b > float(width)) b = float(width);
    if (b <= a) return;
    // A span from 2.25 to 4.5 adds 0.75, 1 and 0.5 times the weight to pixels 2, 3 and 4. A span
    // inside one pixel adds just its length.
    const int ia = int(std::floor(a)), ib = int(std::floor(b));
    if (ia == ib) {
        row[ia] += (b - a) * weight;
        return;
    }
    row[ia] += (float(ia + 1) - a) * weight;
    for (int i = ia + 1; i < ib && i < width; ++i) row[i] += weight;
    // A span clipped at the right edge has ib equal to width, which has no pixel.
    if (ib < width) row[ib] += (b - float(ib)) * weight;
}

// Reaches three sigma to each side, so a sigma of 2 gives 13 weights. Dividing by their sum keeps
// an even area at its level after the blur; sigma must be above 0.
std::vector<float> gaussian_kernel(float sigma) {
    const int radius = std::max(1, int(std::ceil(sigma * 3)));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[i + radius] = std::exp(-float(i * i) / (2 * sigma * sigma));
        sum += kernel[i + radius];
    }
    for (float& k : kernel) k /= sum;
    return kernel;
}

// Separable blur of one float plane of width x height.
std::vector<float> blur_plane(const std::vector<float>& plane, int width, int height,
                              const std::vector<float>& kernel) {
    const int radius = int(kernel.size() / 2);
    // Rows are blurred first and the result then along columns, which costs two kernel lengths per
    // pixel instead of the kernel's square.
    std::vector<float> across(plane.size()), out(plane.size());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = x + k;
                // Pixels outside the plane count as 0 and the weights are not rescaled, so the
                // result fades towards the borders.
                if (sx >= 0 && sx < width) sum += plane[size_t(y) * width + sx] * kernel[k + radius];
            }
            across[size_t(y) * width + x] = sum;
        }
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float sum = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int sy = y + k;
                if (sy >= 0 && sy < height) sum += across[size_t(sy) * width + x] * kernel[k + radius];
            }
            out[size_t(y) * width + x] = sum;
        }
    return out;
}

}  // namespace

void canvas_create(Canvas* canvas, int width, int height) {
    canvas->width = width;
    canvas->height = height;
    canvas->colour.assign(size_t(width) * height, Rgb{});
    canvas->alpha.assign(size_t(width) * height, 0.0f);
}

void canvas_fill(Canvas* canvas, Rgb colour) {
    std::fill(canvas->colour.begin(), canvas->colour.end(), colour);
    std::fill(canvas->alpha.begin(), canvas->alpha.end(), 1.0f);
}

Rgb paint_at(const Paint& paint, float x, float y) {
    switch (paint.kind) {
    case PaintKind::solid:
        return paint.from;
    case PaintKind::linear: {
        const float dx = paint.x1 - paint.x0, dy = paint.y1 - paint.y0;
        const float length2 = dx * dx + dy * dy;
        // Projects the point onto the line from start to end: from (0, 0) to (10, 0), x = 2.5
        // gives 0.25. Points beyond the ends keep the end colours, and a line of no length gives
        // the first colour.
        const float t = length2 > 0 ? ((x - paint.x0) * dx + (y - paint.y0) * dy) / length2 : 0;
        return mix(paint.from, paint.to, clamp01(t));
    }
    case PaintKind::radial: {
        const float d = std::hypot(x - paint.x0, y - paint.y0);
        // A radius of 0 or less gives the outer colour everywhere.
        return mix(paint.from, paint.to, clamp01(paint.radius > 0 ? d / paint.radius : 1));
    }
    }
    return paint.from;
}

Coverage rasterise_contours(const std::vector<Contour>& contours, bool even_odd,
                            int canvas_width, int canvas_height) {
    Coverage out;
    // The limits start reversed and stay so when there are no points, which the test after the
    // loop uses to return early.
    float min_x = 1e30f, min_y = 1e30f, max_x = -1e30f, max_y = -1e30f;
    for (const Contour& c : contours)
        for (const Point& p : c) {
            min_x = std::min(min_x, p.x), max_x = std::max(max_x, p.x);
            min_y = std::min(min_y, p.y), max_y = std::max(max_y, p.y);
        }
    if (min_x > max_x) return out;
    const int x0 = std::max(0, int(std::floor(min_x)));
    const int y0 = std::max(0, int(std::floor(min_y)));
    // The right and bottom limits are exclusive, with one pixel to spare before clipping to the
    // canvas.
    const int x1 = std::min(canvas_width, int(std::ceil(max_x)) + 1);
    const int y1 = std::min(canvas_height, int(std::ceil(max_y)) + 1);
    if (x1 <= x0 || y1 <= y0) return out;
    out.x = x0, out.y = y0, out.width = x1 - x0, out.height = y1 - y0;
    out.value.assign(size_t(out.width) * out.height, 0.0f);

    std::vector<Crossing> crossings;
    std::vector<float> row(out.width);
    for (int py = y0; py < y1; ++py) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int s = 0; s < sub_rows; ++s) {
            // Samples lie at the middle of each sub-row, the first one of row 3 at y = 3.03125.
            const float sy = float(py) + (float(s) + 0.5f) / sub_rows;
            crossings.clear();
            for (const Contour& c : contours) {
                const size_t n = c.size();
                for (size_t i = 0; i < n; ++i) {
                    const Point& a = c[i];
                    // The modulo joins the last point to the first, so contours need not repeat
                    // their start.
                    const Point& b = c[(i + 1) % n];
                    // A level edge crosses no sample line and would divide by zero below.
                    if (a.y == b.y) continue;
                    const bool down = b.y > a.y;
                    const float top = down ? a.y : b.y, bottom = down ? b.y : a.y;
                    // The upper end counts and the lower end does not, so a line through a vertex
                    // shared by two downward edges crosses once, not twice.
                    if (sy < top || sy >= bottom) continue;
                    const float t = (sy - a.y) / (b.y - a.y);
                    crossings.push_back({a.x + (b.x - a.x) * t, down ? 1 : -1});
                }
            }
            if (crossings.size() < 2) continue;
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
            int winding = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                // For two nested contours of the same direction the count runs 1, 2, 1: the
                // non-zero rule fills the inner one, the even-odd rule leaves it as a hole.
                winding += even_odd ? 1 : crossings[i].direction;
                const bool inside = even_odd ? (winding & 1) != 0 : winding != 0;
                if (inside) add_span(row, x0, crossings[i].x, crossings[i + 1].x, 1.0f / sub_rows);
            }
        }
        // Rounding, or spans summed from many sub-rows, could pass 1 slightly, so the row is
        // clamped.
        for (int x = 0; x < out.width; ++x)
            out.value[size_t(py - y0) * out.width + x] = clamp01(row[x]);
    }
    return out;
}

void canvas_apply(Canvas* canvas, const Coverage& coverage, const Paint& paint, Blend blend,
                  float opacity) {
    for (int cy = 0; cy < coverage.height; ++cy) {
        const int y = coverage.y + cy;
        for (int cx = 0; cx < coverage.width; ++cx) {
            const float a = coverage.value[size_t(cy) * coverage.width + cx] * opacity;
            if (a <= 0) continue;
            const int x = coverage.x + cx;
            const size_t i = size_t(y) * canvas->width + x;
            // The paint is sampled at the pixel's centre in canvas coordinates, so a gradient does
            // not shift with the shape's box.
            const Rgb c = paint_at(paint, float(x) + 0.5f, float(y) + 0.5f);
            Rgb& d = canvas->colour[i];
            float& da = canvas->alpha[i];
            switch (blend) {
            case Blend::over:
                // The old colour is scaled by 1 - a without regard to its alpha, so the canvas
                // holds colour already weighted by alpha.
                d = {c.r * a + d.r * (1 - a), c.g * a + d.g * (1 - a), c.b * a + d.b * (1 - a)};
                da = a + da * (1 - a);
                break;
            case Blend::add:
                // Colours add up without a limit, while alpha grows as it does for over.
                d = {d.r + c.r * a, d.g + c.g * a, d.b + c.b * a};
                da = a + da * (1 - a);
                break;
            case Blend::light:
                // Scaled by the alpha already there, so light falls only on what has been painted
                // and transparent pixels stay as they are.
                d = {d.r + c.r * a * da, d.g + c.g * a * da, d.b + c.b * a * da};
                break;
            case Blend::multiply:
                // White paint changes nothing and black at full coverage gives black; alpha is
                // kept.
                d = {d.r * (1 - a + a * c.r), d.g * (1 - a + a * c.g), d.b * (1 - a + a * c.b)};
                break;
            case Blend::erase:
                // Colour and alpha shrink by the same factor, which keeps the weighting intact.
                d = {d.r * (1 - a), d.g * (1 - a), d.b * (1 - a)};
                da *= 1 - a;
                break;
            }
        }
    }
}

void canvas_glow(Canvas* canvas, float sigma, float strength, Rgb tint, float threshold) {
    if (sigma <= 0 || canvas->width == 0) return;
    const std::vector<float> kernel = gaussian_kernel(sigma);
    const size_t n = canvas->colour.size();
    std::vector<float> r(n), g(n), b(n);
    for (size_t i = 0; i < n; ++i) {
        // Only the part of a level above the threshold glows, so darker areas give off nothing.
        r[i] = std::max(0.0f, canvas->colour[i].r - threshold);
        g[i] = std::max(0.0f, canvas->colour[i].g - threshold);
        b[i] = std::max(0.0f, canvas->colour[i].b - threshold);
    }
    r = blur_plane(r, canvas->width, canvas->height, kernel);
    g = blur_plane(g, canvas->width, canvas->height, kernel);
    b = blur_plane(b, canvas->width, canvas->height, kernel);
    for (size_t i = 0; i < n; ++i) {
        Rgb& d = canvas->colour[i];
        const Rgb add{r[i] * strength * tint.r, g[i] * strength * tint.g, b[i] * strength * tint.b};
        d = {d.r + add.r, d.g + add.g, d.b + add.b};
        const float light = std::max(add.r, std::max(add.g, add.b));
        // The brightest channel of the glow covers part of what was still transparent, so the glow
        // shows outside the shapes: light 0.5 on alpha 0.2 gives 0.6.
        canvas->alpha[i] = clamp01(canvas->alpha[i] + light * (1 - canvas->alpha[i]));
    }
}

void canvas_grain(Canvas* canvas, float amount, uint32_t seed) {
    // The state depends on the seed alone, so the same seed repeats the same grain.
    uint32_t state = seed * 2654435761u + 0x9E3779B9u;
    for (size_t i = 0; i < canvas->colour.size(); ++i) {
        // The generator steps before transparent pixels are skipped, so a pixel's grain depends on
        // its position and not on what else is painted.
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        if (canvas->alpha[i] <= 0) continue;
        // The remainder 0..2000 maps to -1..1, so an amount of 0.1 gives factors from 0.9 to 1.1.
        // One factor for all three channels keeps the hue.
        const float f = 1 + amount * (float(state % 2001) / 1000.0f - 1);
        Rgb& d = canvas->colour[i];
        d = {d.r * f, d.g * f, d.b * f};
    }
}

Contour ellipse_contour(float cx, float cy, float rx, float ry, float angle_degrees) {
    const float a = angle_degrees * pi / 180;
    const float ca = std::cos(a), sa = std::sin(a);
    // Larger ellipses get more points: radii 40 and 20 give 90, within the limits of 24 and 256.
    const int steps = std::clamp(int((rx + ry) * 1.5f), 24, 256);
    Contour c;
    for (int i = 0; i < steps; ++i) {
        const float t = 2 * pi * float(i) / float(steps);
        const float ex = rx * std::cos(t), ey = ry * std::sin(t);
        // The point is found on the unturned ellipse, then rotated and moved to the centre.
        c.push_back({cx + ex * ca - ey * sa, cy + ex * sa + ey * ca});
    }
    return c;
}

Contour rounded_rect_contour(float x, float y, float w, float h, float radius) {
    // Half the shorter side is the most the corners can take without overlapping, so 8 on a 20 x
    // 10 box becomes 5.
    radius = std::clamp(radius, 0.0f, std::min(w, h) / 2);
    if (radius <= 0) return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    Contour c;
    // The order is top right, bottom right, bottom left, top left, matching the angles below.
    const float centres[4][2] = {{x + w - radius, y + radius}, {x + w - radius, y + h - radius},
                                 {x + radius, y + h - radius}, {x + radius, y + radius}};
    const int steps = 12;
    for (int corner = 0; corner < 4; ++corner)
        for (int i = 0; i <= steps; ++i) {
            // Each corner sweeps a quarter turn, the first from -90 to 0 degrees and the next from
            // 0 to 90. The straight sides arise where one arc's last point joins the next arc's
            // first.
            const float t = (float(corner) - 1 + float(i) / steps) * pi / 2;
            c.push_back({centres[corner][0] + radius * std::cos(t),
                         centres[corner][1] + radius * std::sin(t)});
        }
    return c;
}

// A stroke with round ends whose widths w0 and w1 are full diameters; a width of 0 draws that end
// to a point.
Contour taper_contour(float x0, float y0, float x1, float y1, float w0, float w1) {
    const float r0 = w0 / 2, r1 = w1 / 2;
    const float base = std::atan2(y1 - y0, x1 - x0);
    const int steps = 16;
    Contour c;
    // Half circle around the end, then around the start.
    for (int i = 0; i <= steps; ++i) {
        // Runs from a quarter turn before the stroke's direction to a quarter turn after it,
        // around the far end.
        const float t = base - pi / 2 + pi * float(i) / steps;
        c.push_back({x1 + r1 * std::cos(t), y1 + r1 * std::sin(t)});
    }
    // Carries on from the angle where the first arc stopped, so the joins between the arcs form
    // the two long sides without crossing.
    for (int i = 0; i <= steps; ++i) {
        const float t = base + pi / 2 + pi * float(i) / steps;
        c.push_back({x0 + r0 * std::cos(t), y0 + r0 * std::sin(t)});
    }
    return c;
}
