// The fake hi-colour conversion in its instruction-set forms: all four planes
// of a 320 x 200 frame as 399 x 80 palette indices, the bytes that go to the
// even addresses of 399 plane lines. present_fake_colour picks the widest
// form the level in use allows.
#pragma once
#include <cstdint>

constexpr int fake_plane_bytes = 399 * 80;

void fake_colour_planes_plain(const uint16_t* frame, uint8_t* const planes[4]);
void fake_colour_planes_sse2(const uint16_t* frame, uint8_t* const planes[4]);   // with the 128-bit forms (framework/simd_forms.h)
void fake_colour_planes_avx2(const uint16_t* frame, uint8_t* const planes[4]);   // x86 with AVX2 only

// The widest form the level in use allows (simd_level()).
using FakeColourPlanes = void (*)(const uint16_t* frame, uint8_t* const planes[4]);
FakeColourPlanes fake_colour_planes_best();
