// The contact sheet: one PNG showing every picture of the archive (over a
// checker pattern, so that transparent pixels show), the palette of the
// static as a swatch, and a sample line of each font, each with its name.
#pragma once
#include <string>
#include <vector>

#include "tools/forge/content_members.h"
#include "tools/lib/png_io.h"

bool make_contact_sheet(const std::vector<ContentMember>& members, RgbaImage* sheet,
                        std::string* error);
