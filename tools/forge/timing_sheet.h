// The content timing sheet: each order of the module with its rows, its
// start and length by the replay engine's clock, and what the scene shows
// then, from the scenes' formulas. A plain text table beside the contact sheet.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/forge/content_members.h"
#include "tools/lib/show_timing.h"

bool make_timing_sheet(const std::vector<uint8_t>& xm, const std::vector<ContentMember>& members,
                       std::string* sheet, std::string* error);
// The sheet of a module already timed, the conjurer mago_height rows tall.
std::string timing_sheet_of(const std::vector<OrderTime>& orders, int32_t mago_height);
// The conjurer's height, from its picture among the members (false when it does not bind).
bool mago_picture_height(const std::vector<ContentMember>& members, int32_t* height, std::string* error);
