// The content timing sheet: each order of the module with its rows, its
// start and length by the replay engine's clock, and what the scene shows
// then, from the scenes' formulas. A plain text table beside the contact sheet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/forge/content_members.h"

bool make_timing_sheet(const std::vector<uint8_t>& xm, const std::vector<ContentMember>& members,
                       std::string* sheet, std::string* error);
