// Picture recipes: small text files that describe a picture as shapes,
// gradients and light, drawn anti-aliased on a floating-point canvas and then
// reduced to RGB565. One command per line, '#' starts a comment:
//
//   size W H                        canvas size (first command)
//   key alpha|soft|none             transparency: alpha cuts at half coverage;
//                                   soft keeps every touched pixel, composited
//                                   on black; none makes every pixel opaque
//   dither diffusion|ordered|none   reduction to RGB565 (default diffusion)
//   background RRGGBB               fill the canvas, opaque
//   solid RRGGBB                    paint: one colour
//   linear X0 Y0 X1 Y1 RRGGBB RRGGBB     paint: gradient along a line
//   radial CX CY R RRGGBB RRGGBB         paint: gradient from a centre
//   blend over|add|light|multiply|erase  how shapes are put on the canvas
//   opacity F                       0..1, multiplies the coverage of shapes
//   transform DX DY [SCALE [ANGLE]] later coordinates are scaled, turned by
//                                   ANGLE degrees, then moved
//   mirror X | mirror off           also draw every shape mirrored about the
//                                   vertical line through (X, 0)
//   circle CX CY R
//   ellipse CX CY RX RY [ANGLE]
//   rect X Y W H [RADIUS]
//   taper X0 Y0 X1 Y1 W0 [W1]       stroke with round ends, width W0 to W1
//   stroke W X0 Y0 X1 Y1 ...        polyline of width W with round joins
//   polygon X Y X Y ...
//   path [evenodd] M X Y L X Y Q CX CY X Y C X1 Y1 X2 Y2 X Y Z ...
//   text FACE SIZE X Y left|right|centre "TEXT" [TRACKING [SLANT]]
//                                   FACE: a file, or a DejaVu face name such as
//                                   DejaVuSans-Bold
//   glow SIGMA STRENGTH [RRGGBB [THRESHOLD]]
//                                   bloom: the light above THRESHOLD (0..1),
//                                   blurred, added back
//   grain AMOUNT SEED               deterministic noise on covered pixels
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/dither565.h"
#include "tools/lib/picture_canvas.h"

enum class PictureKey { alpha, soft, none };

struct Picture {
    Canvas canvas;
    PictureKey key = PictureKey::alpha;
    Dither dither = Dither::diffusion;
};

constexpr int picture_max_side = 4096;

bool render_picture_recipe(const std::string& text, const std::string& source_name,
                           Picture* picture, std::string* error);
bool load_picture_recipe(const std::string& path, Picture* picture, std::string* error);

// The canvas as 8-bit levels with the transparency its key gives.
FloatImage picture_levels(const Picture& picture);

// picture_levels reduced with the recipe's dithering.
std::vector<uint16_t> picture_565(const Picture& picture);
