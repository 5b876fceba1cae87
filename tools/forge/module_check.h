// A module of the content's own checked against the show's map: which
// orders each scene plays, and what a viewer would miss with this module's
// orders and lengths (the conjurer's rise and rest, the eight captions of
// order 4, the word pictures of orders 10 and 11, the lyric lines that never
// come, scenes whose orders the module does not have). One plain sentence
// per miss.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/lib/show_timing.h"

// mago_height: the rows of the conjurer's picture (mago5.dif).
std::vector<std::string> module_misses(const std::vector<OrderTime>& orders, int32_t mago_height);
