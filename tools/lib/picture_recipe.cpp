/*
 * Draws a recipe on a floating-point canvas and reduces the result to 8-bit levels or RGB565. Each
 * line is split into tokens, the first token picks the command, and the command reads the rest
 * through a cursor that reports the first bad argument. Commands such as blend or transform only
 * change the drawing state, while shape commands build contours in recipe coordinates, which are
 * placed and painted with the state in force at that moment, so the order of lines matters. The
 * first failing line ends the run, and its message gets the source name and line number in front.
 */
#include "tools/lib/picture_recipe.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tools/lib/output_file.h"
#include "tools/lib/picture_text.h"
#include "tools/lib/text_values.h"

namespace {

// The closing slash is needed: face_file appends the face name directly.
constexpr const char* dejavu_dir = "/usr/share/fonts/truetype/dejavu/";

// The quotes are stripped from text, so the flag is what still tells "12" in quotes from a number,
// and it lets an empty quoted text count as an argument.
struct Token {
    std::string text;
    bool quoted = false;
};

// A '#' starts a comment only where a token could start: "5 #x" is the token 5, but "5#x" is one
// token. Quoted text runs to the next quote mark, with no escapes, and may hold spaces and '#'.
bool split_line(const std::string& line, std::vector<Token>* tokens, std::string* error) {
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                *error = "unterminated quoted text";
                return false;
            }
            tokens->push_back({line.substr(i + 1, end - i - 1), true});
            i = end + 1;
        } else {
            size_t end = i;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r')
                ++end;
            tokens->push_back({line.substr(i, end - i), false});
            i = end;
        }
    }
    return true;
}

// The whole token must be a number, so "12px" fails at the p. The finite test refuses the "inf"
// and "nan" that strtod accepts, and the 1e6 limit keeps values where a float still resolves a
// sixteenth of a pixel. The output is untouched on failure.
bool parse_number(const std::string& text, float* value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != 0 || errno != 0 || !std::isfinite(v) || std::fabs(v) > 1e6) return false;
    *value = float(v);
    return true;
}

// Levels 0..255 become 0..1, red in the top byte: FF8000 gives 1, 128/255 (about 0.502) and 0.
bool parse_colour(const std::string& text, Rgb* colour) {
    uint32_t v = 0;
    if (!parse_rgb_hex(text, &v)) return false;
    *colour = {float((v >> 16) & 255) / 255, float((v >> 8) & 255) / 255, float(v & 255) / 255};
    return true;
}

// Lives for one render and carries settings from line to line. The defaults paint solid white at
// full opacity with no transform. The angle is held as its cosine and sine, so placing a point
// needs no trigonometry.
struct State {
    Picture* picture = nullptr;
    bool sized = false;
    Paint paint;
    Blend blend = Blend::over;
    float opacity = 1;
    float dx = 0, dy = 0, scale = 1, cos_a = 1, sin_a = 0;
    bool mirrored = false;
    // In recipe coordinates: draw places it each time, so a later transform moves the axis too.
    float mirror_x = 0;
};

// Reads the arguments of a command: numbers, colours and words in the order given.
struct Arguments {
    // A reference, so the token list must outlive this reader.
    const std::vector<Token>& tokens;
    // Token 0 is the command name, so arguments start at 1.
    size_t next = 1;
    std::string* error;
    bool more() const { return next < tokens.size(); }
    // A quoted token is refused even when it holds digits. The cursor moves only on success.
    bool number(float* v, const char* what) {
        if (!more() || tokens[next].quoted || !parse_number(tokens[next].text, v)) {
            *error = std::string("expected a number for ") + what;
            return false;
        }
        ++next;
        return true;
    }
    bool colour(Rgb* c) {
        if (!more() || !parse_colour(tokens[next].text, c)) {
            *error = "expected a colour RRGGBB";
            return false;
        }
        ++next;
        return true;
    }
    // Takes the next token whatever it holds, quoted or not; the caller checks the word.
    bool word(std::string* w, const char* what) {
        if (!more()) {
            *error = std::string("expected ") + what;
            return false;
        }
        *w = tokens[next++].text;
        return true;
    }
    // Commands call this after their last argument, so that a surplus one is an error instead of
    // being silently ignored.
    bool done() {
        if (more()) {
            *error = "unexpected '" + tokens[next].text + "'";
            return false;
        }
        return true;
    }
};

// Turns about the origin, scales, then moves. With "transform 100 50 2 90" the point (10, 0) turns
// to (0, 10), scales to (0, 20) and lands on (100, 70).
Point place(const State& s, float x, float y) {
    return {(x * s.cos_a - y * s.sin_a) * s.scale + s.dx, (x * s.sin_a + y * s.cos_a) * s.scale + s.dy};
}

// Takes its own copy of the contours because it moves the points in place; callers pass recipe
// coordinates and must not place them first.
void draw(State& s, std::vector<Contour> contours, bool even_odd) {
    Canvas& canvas = s.picture->canvas;
    for (Contour& c : contours)
        for (Point& p : c) p = place(s, p.x, p.y);
    // All contours go into one coverage, so pieces that overlap under the non-zero rule are
    // painted once; separate calls would darken or brighten the overlap at partial opacity.
    canvas_apply(&canvas, rasterise_contours(contours, even_odd, canvas.width, canvas.height),
                 s.paint, s.blend, s.opacity);
    if (s.mirrored) {
        // The axis is always vertical on the canvas, even under a turned transform: only the
        // placed x of the point (mirror_x, 0) counts.
        const float axis = place(s, s.mirror_x, 0).x;
        for (Contour& c : contours) {
            // The points are already placed, so this reflects canvas positions: with the axis at
            // 50, x = 30 goes to 70.
            for (Point& p : c) p.x = 2 * axis - p.x;
            // Reflection reverses the winding of a contour; reversing the order of its points
            // gives back the original direction.
            std::reverse(c.begin(), c.end());
        }
        // The paint's points are canvas coordinates too, so they are reflected as well; otherwise
        // a gradient would run the same way on both sides. A copy is used so that the next shape
        // starts from the unmirrored paint.
        Paint mirrored = s.paint;
        mirrored.x0 = 2 * axis - mirrored.x0;
        mirrored.x1 = 2 * axis - mirrored.x1;
        // This is a second painting on top of the first, so where a shape crosses the axis the
        // overlap is blended twice, which shows with add or partial opacity.
        canvas_apply(&canvas, rasterise_contours(contours, even_odd, canvas.width, canvas.height),
                     mirrored, s.blend, s.opacity);
    }
}

// Lettering must stay on its canvas: text that runs past an edge is cut off
// in the picture without a word otherwise. Half a pixel of anti-aliasing may
// reach over.
bool text_on_canvas(const State& s, const std::vector<Contour>& contours, std::string* error) {
    // The limits start inverted so that the first point sets both.
    float left = 1e30f, right = -1e30f;
    for (const Contour& c : contours)
        for (const Point& p : c) {
            const float x = place(s, p.x, p.y).x;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    // Still inverted means no points at all, as for a text of spaces only: there is nothing to cut
    // off.
    if (left > right) return true;
    const int width = s.picture->canvas.width;
    char text[160];
    // Tested before the position, because text this wide fits nowhere and moving it cannot help.
    // The extra pixel is the half pixel allowed at each edge: on a canvas of 640, text from -0.4
    // to 640.4 passes both tests.
    if (right - left > float(width) + 1.0f) {
        std::snprintf(text, sizeof text, "the text is %.0f pixels wide; the canvas is %d", double(right - left), width);
        // The assignment is done first and the comma then yields false; the same form reports
        // errors throughout the commands below.
        return *error = text, false;
    }
    if (left < -0.5f || right > float(width) + 0.5f) {
        std::snprintf(text, sizeof text, "the text runs from x = %.0f to %.0f, past the canvas (0 to %d)",
                      double(left), double(right), width);
        return *error = text, false;
    }
    return true;
}

// Coordinates are absolute and curves are flattened to line segments here, before any transform.
// Each letter takes exactly one set of points and must be repeated: in "L 1 2 3 4" the 3 is read
// as a command and refused. After a failure the contours may be half filled and must not be drawn.
bool parse_path(Arguments& a, std::vector<Contour>* contours, bool* even_odd) {
    Point current{}, start{};
    bool open = false;
    std::string command;
    while (a.more()) {
        if (!a.word(&command, "a path command")) return false;
        // Accepted only before the first M; later on the word falls through to the unknown command
        // error.
        if (command == "evenodd" && contours->empty()) {
            *even_odd = true;
            continue;
        }
        // Six values are enough for the longest command, C, with its three points.
        float v[6];
        auto read = [&](int n) {
            for (int i = 0; i < n; ++i)
                if (!a.number(&v[i], "a path point")) return false;
            return true;
        };
        // A new M needs no Z before it, since contours are closed implicitly when filled.
        if (command == "M") {
            if (!read(2)) return false;
            contours->emplace_back();
            current = start = {v[0], v[1]};
            contours->back().push_back(current);
            open = true;
        } else if (command == "L" || command == "Q" || command == "C") {
            // Also reached after a Z, which ends the contour: drawing on needs a new M.
            if (!open) {
                *a.error = "a path must begin with M";
                return false;
            }
            if (command == "L") {
                if (!read(2)) return false;
                current = {v[0], v[1]};
                contours->back().push_back(current);
            } else if (command == "Q") {
                if (!read(4)) return false;
                const Point p0 = current;
                // Starts at 1 because the start point is already in the contour, and ends at t =
                // 1, exactly the end point. From (0, 0) with control (10, 0) and end (10, 10),
                // step 6 has t = 0.5 and gives (7.5, 2.5).
                for (int i = 1; i <= 12; ++i) {
                    const float t = float(i) / 12, u = 1 - t;
                    contours->back().push_back({u * u * p0.x + 2 * u * t * v[0] + t * t * v[2],
                                                u * u * p0.y + 2 * u * t * v[1] + t * t * v[3]});
                }
                current = {v[2], v[3]};
            } else {
                if (!read(6)) return false;
                const Point p0 = current;
                for (int i = 1; i <= 16; ++i) {
                    const float t = float(i) / 16, u = 1 - t;
                    // The weights of the four points sum to 1; at t = 0.5 they are 1/8, 3/8, 3/8
                    // and 1/8.
                    const float b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                    contours->back().push_back({b0 * p0.x + b1 * v[0] + b2 * v[2] + b3 * v[4],
                                                b0 * p0.y + b1 * v[1] + b2 * v[3] + b3 * v[5]});
                }
                current = {v[4], v[5]};
            }
        } else if (command == "Z") {
            // No closing point is added, because filling joins the last point to the first.
            current = start;
            open = false;
        } else {
            *a.error = "unknown path command '" + command + "'";
            return false;
        }
    }
    // Reached when no M was given: no arguments, or only evenodd or Z.
    if (contours->empty()) {
        *a.error = "empty path";
        return false;
    }
    return true;
}

// A slash marks a file path, so a font in the current directory must be written "./Title.ttf"; a
// bare "DejaVuSans-Bold" is looked up in the DejaVu directory with ".ttf" added.
std::string face_file(const std::string& face) {
    if (face.find('/') != std::string::npos) return face;
    return std::string(dejavu_dir) + face + ".ttf";
}

// Runs one line, which must have at least one token. A false return ends the render, so a command
// that fails halfway does not have to undo what it changed.
bool run_command(State& s, const std::vector<Token>& tokens, std::string* error) {
    const std::string& name = tokens[0].text;
    Arguments a{tokens, 1, error};
    Canvas& canvas = s.picture->canvas;

    if (name == "size") {
        float w, h;
        if (!a.number(&w, "the width") || !a.number(&h, "the height") || !a.done()) return false;
        if (s.sized) {
            *error = "size given twice";
            return false;
        }
        // Checked while still floats, so the conversion to int below is exact; 64.5 is refused,
        // not rounded.
        if (w < 1 || h < 1 || w > picture_max_side || h > picture_max_side || w != std::floor(w) ||
            h != std::floor(h)) {
            *error = "size must be whole numbers from 1 to " + std::to_string(picture_max_side);
            return false;
        }
        canvas_create(&canvas, int(w), int(h));
        s.sized = true;
        return true;
    }
    // Stands before all other names because they may touch the canvas. An unknown command ahead of
    // size therefore gets this message too.
    if (!s.sized) {
        *error = "the first command must be size";
        return false;
    }
    // Only stored here and applied when the finished canvas is converted, so key and dither may
    // stand on any line after size, and the last one wins.
    if (name == "key") {
        std::string w;
        if (!a.word(&w, "alpha, soft or none") || !a.done()) return false;
        if (w == "alpha") s.picture->key = PictureKey::alpha;
        else if (w == "soft") s.picture->key = PictureKey::soft;
        else if (w == "none") s.picture->key = PictureKey::none;
        else return *error = "key must be alpha, soft or none", false;
        return true;
    }
    if (name == "dither") {
        std::string w;
        if (!a.word(&w, "diffusion, ordered or none") || !a.done()) return false;
        if (!parse_dither(w, &s.picture->dither))
            return *error = "dither must be diffusion, ordered or none", false;
        return true;
    }
    // Fills at once, so it belongs before the shapes it should lie behind.
    if (name == "background") {
        Rgb c;
        if (!a.colour(&c) || !a.done()) return false;
        canvas_fill(&canvas, c);
        return true;
    }
    if (name == "solid") {
        Paint p;
        if (!a.colour(&p.from) || !a.done()) return false;
        s.paint = p;
        return true;
    }
    if (name == "linear" || name == "radial") {
        Paint p;
        p.kind = name == "linear" ? PaintKind::linear : PaintKind::radial;
        float x0, y0, x1 = 0, y1 = 0, r = 0;
        if (!a.number(&x0, "x") || !a.number(&y0, "y")) return false;
        // Linear reads an end point, radial a single radius; the unused values keep their zeros.
        if (name == "linear" ? !a.number(&x1, "x") || !a.number(&y1, "y") : !a.number(&r, "the radius"))
            return false;
        if (!a.colour(&p.from) || !a.colour(&p.to) || !a.done()) return false;
        // The gradient is fixed to the canvas with the transform of this moment, so a later
        // transform moves shapes but not the paint. The radius is only scaled: 10 under scale 2
        // becomes 20.
        const Point a0 = place(s, x0, y0), a1 = place(s, x1, y1);
        p.x0 = a0.x, p.y0 = a0.y, p.x1 = a1.x, p.y1 = a1.y, p.radius = r * s.scale;
        s.paint = p;
        return true;
    }
    if (name == "blend") {
        std::string w;
        if (!a.word(&w, "a blend") || !a.done()) return false;
        if (w == "over") s.blend = Blend::over;
        else if (w == "add") s.blend = Blend::add;
        else if (w == "light") s.blend = Blend::light;
        else if (w == "multiply") s.blend = Blend::multiply;
        else if (w == "erase") s.blend = Blend::erase;
        else return *error = "blend must be over, add, light, multiply or erase", false;
        return true;
    }
    if (name == "opacity") {
        float v;
        if (!a.number(&v, "the opacity") || !a.done()) return false;
        if (v < 0 || v > 1) return *error = "opacity must lie in 0..1", false;
        s.opacity = v;
        return true;
    }
    // Replaces the former transform instead of adding to it, and omitted values return to scale 1
    // and angle 0, so "transform 0 0" resets everything.
    if (name == "transform") {
        float dx, dy, scale = 1, angle = 0;
        if (!a.number(&dx, "dx") || !a.number(&dy, "dy")) return false;
        if (a.more() && !a.number(&scale, "the scale")) return false;
        if (a.more() && !a.number(&angle, "the angle")) return false;
        if (!a.done()) return false;
        if (scale <= 0) return *error = "the scale must be positive", false;
        s.dx = dx, s.dy = dy, s.scale = scale;
        s.cos_a = std::cos(angle * 3.14159265f / 180), s.sin_a = std::sin(angle * 3.14159265f / 180);
        return true;
    }
    if (name == "mirror") {
        // The word is checked before a number is tried, then stepped over by hand so that done can
        // still catch surplus arguments.
        if (a.more() && tokens[1].text == "off") {
            ++a.next;
            s.mirrored = false;
            return a.done();
        }
        if (!a.number(&s.mirror_x, "the mirror axis") || !a.done()) return false;
        s.mirrored = true;
        return true;
    }
    if (name == "circle" || name == "ellipse") {
        float cx, cy, rx, ry, angle = 0;
        if (!a.number(&cx, "x") || !a.number(&cy, "y") || !a.number(&rx, "the radius")) return false;
        // A circle is an ellipse with equal radii; only ellipse reads a second one.
        ry = rx;
        if (name == "ellipse") {
            if (!a.number(&ry, "the second radius")) return false;
            if (a.more() && !a.number(&angle, "the angle")) return false;
        }
        if (!a.done()) return false;
        if (rx <= 0 || ry <= 0) return *error = "radii must be positive", false;
        draw(s, {ellipse_contour(cx, cy, rx, ry, angle)}, false);
        return true;
    }
    if (name == "rect") {
        float x, y, w, h, r = 0;
        if (!a.number(&x, "x") || !a.number(&y, "y") || !a.number(&w, "the width") ||
            !a.number(&h, "the height"))
            return false;
        if (a.more() && !a.number(&r, "the corner radius")) return false;
        if (!a.done()) return false;
        if (w <= 0 || h <= 0) return *error = "width and height must be positive", false;
        draw(s, {rounded_rect_contour(x, y, w, h, r)}, false);
        return true;
    }
    if (name == "taper") {
        float x0, y0, x1, y1, w0, w1;
        if (!a.number(&x0, "x") || !a.number(&y0, "y") || !a.number(&x1, "x") ||
            !a.number(&y1, "y") || !a.number(&w0, "the width"))
            return false;
        w1 = w0;
        if (a.more() && !a.number(&w1, "the end width")) return false;
        if (!a.done()) return false;
        // One end may have width 0, which tapers to a point, but not both.
        if (w0 < 0 || w1 < 0 || w0 + w1 <= 0) return *error = "widths must be positive", false;
        draw(s, {taper_contour(x0, y0, x1, y1, w0, w1)}, false);
        return true;
    }
    if (name == "stroke" || name == "polygon") {
        float width = 0;
        if (name == "stroke" && !a.number(&width, "the width")) return false;
        std::vector<Point> points;
        // Points come in pairs, so an odd count of numbers fails on the missing y.
        while (a.more()) {
            Point p;
            if (!a.number(&p.x, "x") || !a.number(&p.y, "y")) return false;
            points.push_back(p);
        }
        if (points.size() < (name == "stroke" ? 2u : 3u))
            return *error = name + " needs more points", false;
        if (name == "polygon") {
            draw(s, {points}, false);
        } else {
            if (width <= 0) return *error = "the width must be positive", false;
            // Each segment is a stroke of its own with round ends, and the ends that meet at a
            // point form the round join: three points give two pieces. They are drawn together
            // with the non-zero rule, since even-odd would cut holes where they overlap.
            std::vector<Contour> pieces;
            for (size_t i = 0; i + 1 < points.size(); ++i)
                pieces.push_back(taper_contour(points[i].x, points[i].y, points[i + 1].x,
                                               points[i + 1].y, width, width));
            draw(s, pieces, false);
        }
        return true;
    }
    if (name == "path") {
        std::vector<Contour> contours;
        bool even_odd = false;
        if (!parse_path(a, &contours, &even_odd)) return false;
        draw(s, contours, even_odd);
        return true;
    }
    if (name == "text") {
        TextSetting t;
        std::string face, align, text;
        if (!a.word(&face, "a face") || !a.number(&t.size, "the size") || !a.number(&t.x, "x") ||
            !a.number(&t.y, "y") || !a.word(&align, "left, right or centre"))
            return false;
        // The quotes are required, so an unquoted word here is an error and not lettering.
        if (!a.more() || !tokens[a.next].quoted) return *error = "expected a quoted text", false;
        text = tokens[a.next++].text;
        if (a.more() && !a.number(&t.tracking, "the tracking")) return false;
        if (a.more() && !a.number(&t.slant, "the slant")) return false;
        if (!a.done()) return false;
        if (align == "left") t.align = 0;
        else if (align == "right") t.align = 1;
        else if (align == "centre") t.align = 2;
        else return *error = "alignment must be left, right or centre", false;
        if (t.size <= 0) return *error = "the size must be positive", false;
        t.face_path = face_file(face);
        std::vector<Contour> contours;
        if (!text_contours(t, text, &contours, error)) return false;
        // Comes before draw so that text that does not fit leaves no paint. It places the points
        // itself, so both calls get the same unplaced contours.
        if (!text_on_canvas(s, contours, error)) return false;
        draw(s, contours, false);
        return true;
    }
    if (name == "glow") {
        float sigma, strength, threshold = 0;
        Rgb tint{1, 1, 1};
        if (!a.number(&sigma, "sigma") || !a.number(&strength, "the strength")) return false;
        // Optional arguments go by position: a threshold can only be given after a tint.
        if (a.more() && !a.colour(&tint)) return false;
        if (a.more() && !a.number(&threshold, "the threshold")) return false;
        if (!a.done()) return false;
        if (sigma <= 0 || sigma > 64) return *error = "sigma must lie in 0..64", false;
        if (strength < 0 || strength > 16) return *error = "the strength must lie in 0..16", false;
        if (threshold < 0 || threshold > 1) return *error = "the threshold must lie in 0..1", false;
        // Works on the canvas as it is now, so shapes on later lines get no glow from this one.
        canvas_glow(&canvas, sigma, strength, tint, threshold);
        return true;
    }
    if (name == "grain") {
        float amount, seed;
        if (!a.number(&amount, "the amount") || !a.number(&seed, "the seed") || !a.done()) return false;
        // The sign is dropped first because converting a negative float to unsigned is undefined;
        // the fraction is cut, so 7 and -7.9 give the same seed.
        canvas_grain(&canvas, amount, uint32_t(std::fabs(seed)));
        return true;
    }
    *error = "unknown command '" + name + "'";
    return false;
}

}  // namespace

// The picture is reset at the start, so its former content is lost even when the recipe fails, and
// after a failure it holds what was drawn up to the bad line.
bool render_picture_recipe(const std::string& text, const std::string& source_name,
                           Picture* picture, std::string* error) {
    *picture = Picture{};
    State state;
    state.picture = picture;
    size_t start = 0;
    int line_number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        // The last line may lack a newline; start then moves past the end and the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before blank lines are skipped, so messages match the line numbers of the
        // source.
        ++line_number;
        std::vector<Token> tokens;
        std::string message;
        bool ok = split_line(line, &tokens, &message);
        if (ok && tokens.empty()) continue;
        if (ok && tokens[0].quoted) ok = false, message = "a command cannot be quoted";
        if (ok) ok = run_command(state, tokens, &message);
        if (!ok) {
            *error = source_name + ":" + std::to_string(line_number) + ": " + message;
            return false;
        }
    }
    // Only a recipe of blank lines and comments gets here without a size, as any other command
    // would have failed first.
    if (!state.sized) {
        *error = source_name + ": no size given";
        return false;
    }
    return true;
}

bool load_picture_recipe(const std::string& path, Picture* picture, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!read_input_file(path, &bytes, error)) return false;
    return render_picture_recipe(std::string(bytes.begin(), bytes.end()), path, picture, error);
}

// The canvas colour is premultiplied, so each key decides whether that is undone. Pixels marked
// transparent still get levels.
FloatImage picture_levels(const Picture& picture) {
    const Canvas& c = picture.canvas;
    FloatImage image;
    image.width = uint32_t(c.width);
    image.height = uint32_t(c.height);
    const size_t n = size_t(c.width) * c.height;
    image.rgb.resize(n * 3);
    image.transparent.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        Rgb colour = c.colour[i];
        const float a = c.alpha[i];
        switch (picture.key) {
        case PictureKey::alpha:
            if (a < 0.5f) image.transparent[i] = 1;
            else colour = {colour.r / a, colour.g / a, colour.b / a};
            break;
        case PictureKey::soft:
            // The colour stays premultiplied, as composited on black; only coverage below 1/64
            // counts as untouched.
            if (a < 1.0f / 64) image.transparent[i] = 1;
            break;
        case PictureKey::none:
            break;
        }
        // Added light and glow can push a colour above 1, so levels are limited to 0..255 here.
        image.rgb[i * 3] = std::clamp(colour.r * 255, 0.0f, 255.0f);
        image.rgb[i * 3 + 1] = std::clamp(colour.g * 255, 0.0f, 255.0f);
        image.rgb[i * 3 + 2] = std::clamp(colour.b * 255, 0.0f, 255.0f);
    }
    return image;
}

std::vector<uint16_t> picture_565(const Picture& picture) {
    return dither_to_565(picture_levels(picture), picture.dither);
}
