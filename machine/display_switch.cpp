/*
 * Counts up from 1, so a stamp of 0 can mean never.
 */
#include "machine/display_switch.h"

namespace {

uint32_t last_stamp = 0;

}  // namespace

uint32_t display_switch_stamp() { return ++last_stamp; }
