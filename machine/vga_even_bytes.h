// The loops behind the VGA's stride-2 store into one unchained plane: byte i
// of the data goes to plane address 2i, the odd addresses between keep what
// they hold. One form per instruction set; all give the same bytes.
#pragma once
#include <cstddef>
#include <cstdint>

using VgaEvenBytes = void (*)(uint8_t* plane, const uint8_t* data, size_t count);

void vga_even_bytes_plain(uint8_t* plane, const uint8_t* data, size_t count);
#if defined(__x86_64__)
void vga_even_bytes_avx2(uint8_t* plane, const uint8_t* data, size_t count);     // needs AVX2
void vga_even_bytes_avx512(uint8_t* plane, const uint8_t* data, size_t count);   // needs AVX-512 BW and VL
#endif

// The widest form the level in use allows (simd_level()).
VgaEvenBytes vga_even_bytes_best();
