// One test frame through every display mode, checked on the picture the
// emulated monitor shows against a stored golden PNG per mode. Set
// ZL_UPDATE_GOLDEN=1 to write the goldens anew (then look at each one).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "tools/lib/png_io.h"
#include "video/present.h"
#include "video_fixture.h"

namespace {

// Draws one synthetic picture in every mode of the mode table and compares what the emulated
// monitor shows with stored images. test_frame packs its colours into 5-6-5 pixels at the size the
// geometry asks for, present_frame puts them into display memory, scanout_picture reads the
// monitor's view back, and to_rgba turns it into the layout of the PNG files. A separate test
// checks by arithmetic that the two fake-colour modes blend neighbouring lines into the right
// colour.
uint16_t rgb(int r, int g, int b) {
    return static_cast<uint16_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | (b & 0xFF) >> 3);
}

// Colour bars on the top third, a horizontal hue/brightness gradient in the
// middle, a smooth photo-like patch of shaded blobs at the bottom.
std::vector<uint16_t> test_frame(int w, int h) {
    static const int bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                   {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    std::vector<uint16_t> frame(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            uint16_t& p = frame[static_cast<size_t>(y) * w + x];
            // Both positions run from 0 up to, but not including, 1, so the picture keeps its
            // layout at any frame size.
            double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
            if (v < 1.0 / 3) {
                // At width 320 a bar is 40 pixels wide: x = 100 gives 800 / 320 = 2, the cyan bar.
                const int* c = bars[x * 8 / w];
                p = rgb(c[0], c[1], c[2]);
            } else if (v < 2.0 / 3) {
                // Stretches the middle third to 0..1, so green runs through its whole range there.
                double t = (v - 1.0 / 3) * 3;
                int r = static_cast<int>(255 * u), g = static_cast<int>(255 * t), b = static_cast<int>(255 * (1 - u));
                p = rgb(r, g, b);
            } else {
                double t = (v - 2.0 / 3) * 3;
                double sky = 0.5 + 0.5 * std::sin(u * 9.0 + t * 2.0);
                double blob = std::exp(-((u - 0.3) * (u - 0.3) + (t - 0.5) * (t - 0.5)) * 12.0);
                double blob2 = std::exp(-((u - 0.75) * (u - 0.75) + (t - 0.4) * (t - 0.4)) * 20.0);
                int r = static_cast<int>(60 + 150 * blob + 40 * sky);
                int g = static_cast<int>(40 + 90 * blob + 120 * blob2 + 30 * sky);
                int b = static_cast<int>(90 + 60 * sky + 100 * blob2 - 50 * blob);
                // The green terms have an upper bound of 280, and rgb keeps only the low eight
                // bits of a channel, so without the clamp 256 would turn into 0.
                p = rgb(std::min(r, 255), std::min(g, 255), std::max(0, std::min(b, 255)));
            }
        }
    }
    return frame;
}

RgbaImage to_rgba(const ScanoutPicture& picture) {
    RgbaImage image;
    image.width = static_cast<uint32_t>(picture.width);
    image.height = static_cast<uint32_t>(picture.height);
    image.pixels.resize(static_cast<size_t>(picture.width) * picture.height * 4);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        uint32_t px = picture.pixels[i];
        // A picture pixel holds red in bits 16 to 23, green below it and blue lowest.
        image.pixels[4 * i] = static_cast<uint8_t>(px >> 16);
        image.pixels[4 * i + 1] = static_cast<uint8_t>(px >> 8);
        image.pixels[4 * i + 2] = static_cast<uint8_t>(px);
        image.pixels[4 * i + 3] = 255;
    }
    return image;
}

// VideoTest is already a gtest fixture, so only the parameter interface is added. TestWithParam
// would bring in a second Test base.
class ScanoutGoldenTest : public VideoTest, public ::testing::WithParamInterface<int> {};

TEST_P(ScanoutGoldenTest, MatchesGolden) {
    const int mode = GetParam();
    video.display_mode = static_cast<uint8_t>(mode);
    ASSERT_EQ(set_display_mode(), nullptr);
    // Built after the mode set, from the geometry then in force, since the modes take frames of
    // different sizes.
    std::vector<uint16_t> frame = test_frame(geometry.width, geometry.height);
    present_frame(frame.data());
    ScanoutPicture picture;
    scanout_picture(picture);
    RgbaImage actual = to_rgba(picture);

    const std::string name = "mode" + std::to_string(mode) + ".png";
    const std::string golden = std::string(ZL_SOURCE_DIR) + "/tests/video/golden/" + name;
    std::string error;
    const char* update = std::getenv("ZL_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        ASSERT_TRUE(png_write(golden, actual, &error)) << error;
        // Skipped rather than passed, as this run compared nothing.
        GTEST_SKIP() << "golden written: " << golden;
    }
    RgbaImage expected;
    ASSERT_TRUE(png_read(golden, &expected, &error)) << golden << ": " << error;
    // These checks do not end the test, so a picture of the wrong size still reaches the pixel
    // comparison, which saves it to disk.
    EXPECT_EQ(actual.width, expected.width);
    EXPECT_EQ(actual.height, expected.height);
    if (actual.pixels != expected.pixels) {
        const std::string out = std::string(ZL_BINARY_DIR) + "/video_actual_" + name;
        png_write(out, actual, &error);
        ADD_FAILURE() << "scan-out differs from " << golden << "; actual picture written to " << out;
    }
}

// Read from the mode table, so a mode added there gets a case by itself. Sorting makes the
// numbered names that gtest gives the cases follow the order of the modes.
std::vector<int> every_mode_number() {
    std::vector<int> numbers;
    for (int i = 0; i < display_mode_count; ++i) numbers.push_back(display_mode_table[i].number);
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

INSTANTIATE_TEST_SUITE_P(EveryMode, ScanoutGoldenTest, ::testing::ValuesIn(every_mode_number()));

// In the fake hi-colour modes each screen line carries one channel; any three
// neighbouring lines together give the frame's colour, within the 5- and
// 6-bit levels of the DAC ramps.
TEST_F(VideoTest, FakeColourLinesBlendIntoTheFrameColour) {
    std::vector<uint16_t> frame(64000);
    // All rows are the same, so three neighbouring lines show one colour even where they straddle
    // two frame rows.
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            frame[y * 320 + x] = static_cast<uint16_t>((x * 2654435761u) >> 16);
    for (uint8_t mode : {1, 2}) {
        SCOPED_TRACE(static_cast<int>(mode));
        video = VideoState{};
        video.display_mode = mode;
        ASSERT_EQ(set_display_mode(), nullptr);
        present_frame(frame.data());
        ScanoutPicture picture;
        scanout_picture(picture);
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 400);
        for (int j = 1; j + 2 < 399; ++j) {
            for (int x = 0; x < 320; ++x) {
                int sum[3] = {0, 0, 0};
                int lit = 0;
                for (int k = 0; k < 3; ++k) {
                    uint32_t px = picture.pixels[static_cast<size_t>(j + k) * 320 + x];
                    int channels[3] = {static_cast<int>(px >> 16 & 0xFF), static_cast<int>(px >> 8 & 0xFF),
                                       static_cast<int>(px & 0xFF)};
                    // A channel at level 0 counts as dark, so three lines may light fewer than
                    // three channels.
                    lit += (channels[0] != 0) + (channels[1] != 0) + (channels[2] != 0);
                    for (int c = 0; c < 3; ++c) sum[c] += channels[c];
                }
                ASSERT_LE(lit, 3) << "a line carries more than one channel";
                uint16_t p = frame[x];
                // Scales each level to 0..255: red 16 wants 16 * 255 / 31 = 131. The tolerance of
                // 8 is about one 5-bit step.
                int want[3] = {(p >> 11) * 255 / 31, ((p >> 5) & 63) * 255 / 63, (p & 31) * 255 / 31};
                for (int c = 0; c < 3; ++c)
                    ASSERT_NEAR(sum[c], want[c], 8) << "line " << j << " x " << x << " channel " << c;
            }
        }
        restore_display();
    }
}

}  // namespace
