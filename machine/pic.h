// The interrupt controller of the stand-in PC: port 0x20 (commands) and 0x21
// (mask). It only counts end-of-interrupt commands; delivery is raise_irq's.
#pragma once
#include <cstdint>

void pic_attach();
uint32_t pic_eoi_count();   // 0x20 written to port 0x20 since the last reset
void pic_reset();
