#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/image.h"
#include "raster/pixels.h"

namespace {

void put_u32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(value >> (8 * i));
}

// A DIF member with the given header fields and room for width x height
// 16-bit pixels after pixel_offset (pixel i holds 0x0100 + i).
std::vector<uint8_t> make_dif(uint32_t width, uint32_t height, uint8_t bytes_per_pixel = 2,
                              uint32_t pixel_offset = 42) {
    std::vector<uint8_t> bytes(pixel_offset + size_t(width) * height * 2, 0xAA);
    std::memcpy(bytes.data(), "Kelta Image File", 17);
    put_u32(bytes, image_pixel_offset_at, pixel_offset);
    put_u32(bytes, image_width_at, width);
    put_u32(bytes, image_height_at, height);
    bytes[image_bytes_per_pixel_at] = bytes_per_pixel;
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        bytes[pixel_offset + 2 * i] = uint8_t(i);
        bytes[pixel_offset + 2 * i + 1] = uint8_t(0x01 + (i >> 8));
    }
    return bytes;
}

TEST(ImageBind, FullScreenPictureBindsAtItsPixelOffset) {
    std::vector<uint8_t> member = make_dif(320, 200);
    ImageRecord* image = image_bind(member.data(), member.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(image->pixels), member.data() + 42);
    EXPECT_EQ(image->width, 320u);
    EXPECT_EQ(image->height, 200u);
    EXPECT_EQ(image->bytes_per_pixel, 2);
    EXPECT_EQ(image->data_size, 128000u);
    EXPECT_EQ(image->pixels[1], 0x0101);
    image_release(member.data());
}

TEST(ImageBind, SignatureIsComparedWithItsTerminator) {
    std::vector<uint8_t> member = make_dif(4, 4);
    member[16] = 'X';
    EXPECT_EQ(image_bind(member.data(), member.size()), nullptr);
    member[16] = 0;
    member[3] = 'T';
    EXPECT_EQ(image_bind(member.data(), member.size()), nullptr);
    EXPECT_EQ(image_bind(nullptr, 100), nullptr);
}

// Headers whose pixels leave the member: binding them would let every later
// draw read beyond the block.
TEST(ImageBind, PixelsOutsideTheMemberBindNothing) {
    struct Case {
        const char* what;
        uint32_t width, height;
        uint8_t bytes_per_pixel;
        uint32_t pixel_offset;
        size_t member_size;   // an 8 x 8 picture at 42 needs 170
    } cases[] = {
        {"one byte short", 8, 8, 2, 42, 169},
        {"offset past the end", 0, 0, 2, 172, 170},
        {"offset wraps around", 1, 1, 2, 0xFFFFFFF0, 170},
        {"header cut short", 0, 0, 2, 42, 33},
        {"width x height overflows", 0xFFFFFFFF, 0xFFFFFFFF, 2, 42, 170},
        {"four bytes per pixel", 8, 8, 4, 42, 170},
        {"one byte per pixel still needs 16-bit words", 8, 8, 1, 42, 169},
        {"odd pixel offset one byte short", 8, 8, 2, 43, 170},
        {"pixels over the header fields", 8, 8, 2, 32, 200},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> member = make_dif(8, 8);
        put_u32(member, image_pixel_offset_at, c.pixel_offset);
        put_u32(member, image_width_at, c.width);
        put_u32(member, image_height_at, c.height);
        member[image_bytes_per_pixel_at] = c.bytes_per_pixel;
        member.resize(c.member_size);
        EXPECT_EQ(image_bind(member.data(), member.size()), nullptr) << c.what;
    }
}

TEST(ImageBind, ExactFitAndEmptyPicturesBind) {
    std::vector<uint8_t> member = make_dif(3, 5);
    ImageRecord* image = image_bind(member.data(), member.size());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->data_size, 30u);
    image_release(member.data());

    std::vector<uint8_t> right_after_fields = make_dif(2, 2, 2, 34);
    ASSERT_NE(image_bind(right_after_fields.data(), right_after_fields.size()), nullptr);
    image_release(right_after_fields.data());

    std::vector<uint8_t> empty = make_dif(0, 7);
    ASSERT_NE(image_bind(empty.data(), empty.size()), nullptr);
    image_release(empty.data());
}

TEST(ImageBind, BindingTwiceGivesTheSameRecordAndLeavesTheMemberAlone) {
    std::vector<uint8_t> member = make_dif(16, 4);
    const std::vector<uint8_t> before = member;
    ImageRecord* first = image_bind(member.data(), member.size());
    ImageRecord* second = image_bind(member.data(), member.size());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->width, 16u);
    EXPECT_EQ(second->height, 4u);
    EXPECT_EQ(member, before);

    // A new header in the same block is read into the same record.
    put_u32(member, image_width_at, 8);
    EXPECT_EQ(image_bind(member.data(), member.size()), first);
    EXPECT_EQ(first->width, 8u);
    image_release(member.data());
}

// A pixel offset may be odd: the pixels are then read through an aligned
// copy, which a second binding keeps (the -r exchange made in it holds).
TEST(ImageBind, OddPixelOffsetBindsThroughAnAlignedCopy) {
    for (uint32_t offset : {43u, 35u}) {
        SCOPED_TRACE(offset);
        std::vector<uint8_t> member = make_dif(5, 3, 2, offset);
        const std::vector<uint8_t> before = member;
        ImageRecord* image = image_bind(member.data(), member.size());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image->pixels) % alignof(uint16_t), 0u);
        EXPECT_EQ(image->data_size, 30u);
        for (int i = 0; i < 15; ++i) EXPECT_EQ(image->pixels[i], 0x0100 + i) << i;

        swap_red_blue_565(image->pixels, image->width * image->height);
        EXPECT_EQ(image->pixels[1], 0x0900);   // blue 1 became red 1
        EXPECT_EQ(image_bind(member.data(), member.size()), image);
        EXPECT_EQ(image->pixels[1], 0x0900);
        EXPECT_EQ(member, before);

        // A new header in the same block is read afresh.
        put_u32(member, image_width_at, 2);
        put_u32(member, image_height_at, 2);
        ASSERT_EQ(image_bind(member.data(), member.size()), image);
        EXPECT_EQ(image->data_size, 8u);
        EXPECT_EQ(image->pixels[3], 0x0103);
        image_release(member.data());
    }
}

// The loader under the invert option binds each picture, exchanges red and
// blue once, and the main program binds it again.
TEST(ImageBind, InvertOptionExchangesRedAndBlueOnce) {
    std::vector<uint8_t> member = make_dif(2, 2);
    ImageRecord* loaded = image_bind(member.data(), member.size());
    ASSERT_NE(loaded, nullptr);
    loaded->pixels[0] = 0xF800;
    loaded->pixels[3] = 0x07E0;
    swap_red_blue_565(loaded->pixels, loaded->width * loaded->height);

    ImageRecord* image = image_bind(member.data(), member.size());
    EXPECT_EQ(image, loaded);
    EXPECT_EQ(image->pixels[0], 0x001F);
    EXPECT_EQ(image->pixels[3], 0x07E0);
    image_release(member.data());
}

}  // namespace
