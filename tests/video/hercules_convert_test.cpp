// The mode 7 conversion into the four Hercules banks.
#include <gtest/gtest.h>

#include <vector>

#include "framework/cpu_features.h"
#include "framework/simd_forms.h"
#include "video/hercules_renderer.h"
#include "video/hercules_simd.h"

namespace {

// Checks how a 16-bit colour frame becomes one-bit dots in four display banks. Each case builds a
// frame, runs the conversion on memory filled beforehand with 0xA5 and compares the bank bytes, so
// both wrong dots and writes beyond the shown bytes are caught. Solid frames, blank rows and
// single pixels pin down the layout with values worked out by hand. A plain two-pass reference
// then holds each instruction-set form to the same bytes on pseudo-random frames.
constexpr int frame_pixels = hercules_frame_width * hercules_frame_height;
// Four pixels share a byte, so 360 pixels take 90 bytes, and the 87 even rows of the frame fill
// 7830 bytes of each bank.
constexpr int shown_bytes = 90 * 87;

std::vector<uint8_t> convert(const std::vector<uint16_t>& frame) {
    std::vector<uint8_t> memory(hercules_memory_size, 0xA5);
    hercules_convert(frame.data(), memory.data());
    return memory;
}

void expect_banks(const std::vector<uint8_t>& memory, uint8_t red_banks, uint8_t green_blue_banks) {
    // Banks 0 and 2 hold the red lines, banks 1 and 3 the green/blue lines, so each pass is stored
    // twice.
    const uint8_t expected[4] = {red_banks, green_blue_banks, red_banks, green_blue_banks};
    for (int bank = 0; bank < 4; ++bank) {
        const uint8_t* b = memory.data() + bank * hercules_bank_size;
        for (int i = 0; i < shown_bytes; ++i) ASSERT_EQ(b[i], expected[bank]) << "bank " << bank << " byte " << i;
        for (int i = shown_bytes; i < hercules_bank_size; ++i) ASSERT_EQ(b[i], 0xA5) << "bank " << bank << " tail " << i;
    }
}

TEST(HerculesConvert, SolidFrames) {
    // White makes each red pair 01, four of them 0x55, and each green/blue pair 11, hence 0xFF.
    // Green alone sets the left dot of a pair (0xAA), blue alone the right one (0x55).
    expect_banks(convert(std::vector<uint16_t>(frame_pixels, 0xFFFF)), 0x55, 0xFF);
    expect_banks(convert(std::vector<uint16_t>(frame_pixels, 0xF800)), 0x55, 0x00);
    expect_banks(convert(std::vector<uint16_t>(frame_pixels, 0x07E0)), 0x00, 0xAA);
    expect_banks(convert(std::vector<uint16_t>(frame_pixels, 0x001F)), 0x00, 0x55);
    // Only the top bit of each channel lights a dot.
    expect_banks(convert(std::vector<uint16_t>(frame_pixels, 0x7BEF)), 0x00, 0x00);
}

TEST(HerculesConvert, OddRowsNeverShow) {
    std::vector<uint16_t> frame(frame_pixels, 0);
    // The even rows stay black, so a single lit dot would mean that an odd row was read.
    for (int y = 1; y < hercules_frame_height; y += 2)
        for (int x = 0; x < hercules_frame_width; ++x) frame[y * hercules_frame_width + x] = 0xFFFF;
    expect_banks(convert(frame), 0x00, 0x00);
}

TEST(HerculesConvert, DotPositions) {
    // Row 2 (screen lines 4..7): pixel 0 red, pixel 5 green, pixel 7 blue.
    std::vector<uint16_t> frame(frame_pixels, 0);
    uint16_t* row = frame.data() + 2 * hercules_frame_width;
    row[0] = 0xF800;
    row[5] = 0x07E0;
    row[7] = 0x001F;
    std::vector<uint8_t> memory = convert(frame);
    const uint8_t* bank0 = memory.data();
    const uint8_t* bank1 = memory.data() + hercules_bank_size;
    // Row 2 is the second shown row, so its bytes start at offset 90.
    EXPECT_EQ(bank0[90], 0x40);      // pixel 0: right dot of the leftmost pair
    EXPECT_EQ(bank1[91], 0x21);      // pixel 5: left dot of pair 1; pixel 7: right dot of pair 3
    EXPECT_EQ(bank0[0], 0x00);
    EXPECT_EQ(memory[2 * hercules_bank_size + 90], 0x40);
    EXPECT_EQ(memory[3 * hercules_bank_size + 91], 0x21);
}

}  // namespace

namespace {

// The two passes as the mode defines them: red lines, then green/blue lines.
void hercules_reference(const uint16_t* frame, uint8_t* memory) {
    for (int k = 0; k < 87; ++k)
        for (int j = 0; j < 90; ++j) {
            uint32_t byte = 0;
            // Bit 15 is the top bit of red. Shifting by two for each pixel leaves the left dot of
            // a pair dark and puts pixel 0 into the highest pair.
            for (int i = 0; i < 4; ++i) byte = (byte << 2) + (frame[2 * k * 360 + 4 * j + i] >> 15);
            memory[90 * k + j] = static_cast<uint8_t>(byte);
            memory[0x4000 + 90 * k + j] = static_cast<uint8_t>(byte);
        }
    for (int k = 0; k < 87; ++k)
        for (int j = 0; j < 90; ++j) {
            uint32_t byte = 0;
            for (int i = 0; i < 4; ++i) {
                uint16_t p = frame[2 * k * 360 + 4 * j + i];
                byte = (byte << 2) + ((p & 0x0400) ? 2 : 0) + ((p & 0x0010) ? 1 : 0);
            }
            memory[0x2000 + 90 * k + j] = static_cast<uint8_t>(byte);
            memory[0x6000 + 90 * k + j] = static_cast<uint8_t>(byte);
        }
}

// Every instruction-set form gives the two passes' bytes and leaves the rest
// of each bank alone.
TEST(HerculesConvert, EveryFormMatchesTheTwoPassReference) {
    struct Form { const char* name; void (*convert)(const uint16_t*, uint8_t*); bool available; };
    const Form forms[] = {
        {"dispatched", hercules_convert, true},
        {"plain", hercules_convert_plain, true},
#if ZL_SIMD_128
        {"sse2", hercules_convert_sse2, true},
#endif
#if ZL_SIMD_WIDE
        {"avx2", hercules_convert_avx2, simd_best_level() >= SimdLevel::avx2},
#endif
    };
    for (uint32_t seed : {7u, 8u}) {
        std::vector<uint16_t> frame(frame_pixels);
        uint32_t x = seed;
        for (uint16_t& p : frame) {
            // The pixel is taken from the upper half of x because the low bits of such a generator
            // repeat after short periods.
            x = x * 1664525u + 1013904223u;
            p = static_cast<uint16_t>(x >> 16);
        }
        std::vector<uint8_t> reference(hercules_memory_size, 0xA5);
        hercules_reference(frame.data(), reference.data());
        for (const Form& form : forms) {
            // The AVX2 form may run only on a processor that has those instructions.
            if (!form.available) continue;
            std::vector<uint8_t> fast(hercules_memory_size, 0xA5);
            form.convert(frame.data(), fast.data());
            // Both vectors started out as 0xA5, so comparing them whole also catches a stray write
            // into the tail of a bank.
            EXPECT_EQ(fast, reference) << form.name << " seed " << seed;
        }
    }
}

}  // namespace
