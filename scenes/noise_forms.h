// The forms of the noise-screen drawing, with the two colour tables passed
// in: a plain one for every processor, an AVX2 one and an AVX-512 one.
// draw_noise_screen follows the blend kernels' instruction-set level and
// takes the AVX-512 form at the AVX2 level where the processor has it. Each draws 160 rows of
// 320 pixels from the field, exactly as draw_noise_screen describes.
#pragma once
#include <cstdint>

void noise_screen_plain(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                        const uint16_t* dim);

// Only on a processor with AVX2 (kernel_best_level() == avx2).
void noise_screen_avx2(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                       const uint16_t* dim);

// With AVX-512 (byte permutes); only where noise_screen_avx512_available().
bool noise_screen_avx512_available();
void noise_screen_avx512(uint16_t* target, const uint8_t* field, const uint16_t* bright,
                         const uint16_t* dim);

// Lets draw_noise_screen take the AVX-512 form where the processor has it
// (the default) or keeps it on the AVX2 one, so that tests and benchmarks can
// run both. Returns whether the AVX-512 form is taken now.
bool noise_screen_allow_avx512(bool allow);
