// The Hercules conversion's other instruction-set forms (hercules_convert
// picks the widest the level in use allows); all give the same bytes.
#pragma once
#include <cstdint>

void hercules_convert_plain(const uint16_t* frame, uint8_t* memory);
void hercules_convert_sse2(const uint16_t* frame, uint8_t* memory);   // with the 128-bit forms (framework/simd_forms.h)
void hercules_convert_avx2(const uint16_t* frame, uint8_t* memory);   // x86 with AVX2 only
