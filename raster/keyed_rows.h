// Keyed row copies: each source element that is not the key replaces the
// destination element under it.
#pragma once
#include <cstdint>

void keyed_row8(uint8_t* destination, const uint8_t* source, int32_t count);
void keyed_row32(uint32_t* destination, const uint32_t* source, int32_t count);

// Picks the widest form the level in use allows (simd_level()).
void keyed_row16(uint16_t* destination, const uint16_t* source, int32_t count, uint16_t key);

// The form keyed_row16 would pick now, for callers that draw many rows.
using KeyedRow16 = void (*)(uint16_t* destination, const uint16_t* source, int32_t count,
                            uint16_t key);
KeyedRow16 keyed_row16_form();

// The forms themselves, all with the same result: four pixels per 64-bit
// word, eight per SSE2 register, sixteen per AVX2 register. The SSE2 form exists
// where the build has the 128-bit forms, the AVX2 one only on x86
// (framework/simd_forms.h); each may only run where the processor has it.
void keyed_row16_swar(uint16_t* destination, const uint16_t* source, int32_t count, uint16_t key);
void keyed_row16_sse2(uint16_t* destination, const uint16_t* source, int32_t count, uint16_t key);
void keyed_row16_avx2(uint16_t* destination, const uint16_t* source, int32_t count, uint16_t key);
