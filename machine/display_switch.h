// The one monitor shows the card that switched its picture on last. Each card
// takes a stamp when it does; the scan-out compares the cards' stamps.
#pragma once
#include <cstdint>

// A number above every one handed out before.
uint32_t display_switch_stamp();
