// difconv and palconv as a user runs them: round trips, transparency and
// refusals that leave nothing behind.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/image.h"
#include "test_support.h"
#include "tools/lib/palette_file.h"
#include "tools/lib/png_io.h"

using namespace content_test;

namespace {

// A colourful test picture with a transparent hole and a magenta corner.
RgbaImage sample_png() {
    // The colour ramps stay inside a byte: red ends at 47 * 5 = 235, green at 31 * 8 = 248, and
    // blue falls only to 200 - 94 = 106. No pixel of the ramps can therefore equal the magenta key
    // FF00FF, and only the 4 x 4 corner does.
    RgbaImage image;
    image.width = 48, image.height = 32;
    for (uint32_t y = 0; y < 32; ++y)
        for (uint32_t x = 0; x < 48; ++x) {
            // Eight by eight pixels with alpha 0. Their colours still follow the ramps, so only
            // the alpha can make them transparent.
            const bool hole = x >= 20 && x < 28 && y >= 10 && y < 18;
            const bool magenta = x < 4 && y < 4;
            image.pixels.push_back(magenta ? 255 : uint8_t(x * 5));
            image.pixels.push_back(magenta ? 0 : uint8_t(y * 8));
            image.pixels.push_back(magenta ? 255 : uint8_t(200 - x * 2));
            image.pixels.push_back(hole ? 0 : 255);
        }
    // Opaque black: must not turn transparent.
    for (int c = 0; c < 3; ++c) image.pixels[(31 * 48 + 47) * 4 + c] = 0;
    return image;
}

// Converts the sample to .dif and back once per dither method, comparing each pixel with the
// original. The passes reuse the same file names, so after the loop out.dif holds the undithered
// result, which the --keep-black step then reads.
TEST(Difconv, PngToDifToPngRoundTripsWithinTheDitheringError) {
    const fs::path dir = scratch("difconv");
    std::string error;
    const RgbaImage original = sample_png();
    ASSERT_TRUE(png_write((dir / "in.png").string(), original, &error)) << error;
    for (const char* dither : {"ordered", "diffusion", "none"}) {
        const std::string dif = (dir / "out.dif").string(), back = (dir / "back.png").string();
        ASSERT_EQ(run(tool("difconv") + " --dither " + dither + " --transparent FF00FF " +
                      (dir / "in.png").string() + " " + dif),
                  0)
            << dither;
        std::vector<uint8_t> bytes = read_bytes(dif);
        const ImageRecord* record = image_bind(bytes.data(), bytes.size());
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->width, 48u);
        EXPECT_EQ(record->height, 32u);
        // The value 0x0000 stands for a transparent pixel, so opaque black has to be stored as
        // something else: 0x0020 is the lowest green bit alone. The pixel looked at is the last
        // one, column 47 of row 31.
        EXPECT_EQ(record->pixels[31 * 48 + 47], 0x0020);   // opaque black lifted
        image_release(bytes.data());

        ASSERT_EQ(run(tool("difconv") + " " + dif + " " + back), 0);
        RgbaImage again;
        ASSERT_TRUE(png_read(back, &again, &error)) << error;
        ASSERT_EQ(again.width, 48u);
        double mean = 0;
        for (size_t i = 0; i < size_t(48) * 32; ++i) {
            const uint8_t* a = &original.pixels[i * 4];
            const uint8_t* b = &again.pixels[i * 4];
            // The two ways a pixel becomes transparent: its alpha is below half, as in the hole,
            // or its colour is exactly the one given to --transparent, as in the corner.
            const bool keyed = a[3] < 128 || (a[0] == 255 && a[1] == 0 && a[2] == 255);
            ASSERT_EQ(b[3], keyed ? 0 : 255) << dither << " pixel " << i;
            if (keyed) continue;
            for (int c = 0; c < 3; ++c) {
                const int e = std::abs(int(a[c]) - int(b[c]));
                // One step of a 5-bit channel is 255 / 31, about 8.2, which bounds plain rounding
                // and ordered dither. Diffusion also carries its neighbours' errors, so it is
                // allowed about two steps.
                ASSERT_LE(e, std::string(dither) == "diffusion" ? 17 : 8) << dither << " pixel " << i;
                mean += e;
            }
        }
        EXPECT_LT(mean / (48 * 32 * 3), 4.5) << dither;
    }
    // --keep-black writes 0x0000 as opaque black.
    ASSERT_EQ(run(tool("difconv") + " --keep-black " + (dir / "out.dif").string() + " " + (dir / "k.png").string()), 0);
    RgbaImage kept;
    ASSERT_TRUE(png_read((dir / "k.png").string(), &kept, &error));
    // Column 22 of row 12 lies inside the hole, so it was stored as 0x0000; with --keep-black it
    // has to come back with alpha 255 instead of 0.
    EXPECT_EQ(kept.pixels[(12 * 48 + 22) * 4 + 3], 255);
    fs::remove_all(dir);
}

// Each input is broken in one way: a .dif of only 15 bytes, a .pal of 700 bytes instead of 768, a
// GIMP entry with two numbers instead of three, and a .pal whose last level is 0x40 = 64, one
// above the 6-bit maximum of 63. The unnamed streams close at the end of their statements, so the
// files are complete before a tool opens them.
TEST(Converters, RefuseBadInputWithAStatusAndWriteNothing) {
    const fs::path dir = scratch("refuse");
    std::ofstream(dir / "junk.png") << "not a png";
    std::ofstream(dir / "junk.dif") << "Kelta Image Fil";
    std::ofstream(dir / "short.pal") << std::string(700, '\1');
    std::ofstream(dir / "bad.gpl") << "GIMP Palette\n1 2\n";
    std::ofstream(dir / "hot.pal") << std::string(767, '\1') + "\x40";
    const std::string d = dir.string() + "/";
    // Inputs that cannot be converted: status 1.
    const std::string failures[] = {
        tool("difconv") + " " + d + "junk.png " + d + "out.dif",
        tool("difconv") + " " + d + "junk.dif " + d + "out.png",
        tool("difconv") + " " + d + "missing.png " + d + "out.dif",
        tool("palconv") + " " + d + "short.pal " + d + "out.png",
        tool("palconv") + " " + d + "hot.pal " + d + "out.png",
        tool("palconv") + " " + d + "bad.gpl " + d + "out.pal",
        tool("palconv") + " " + d + "junk.png " + d + "out.pal",
    };
    for (const std::string& command : failures) EXPECT_EQ(run(command), 1) << command;
    // Command lines that ask for something the tool does not do: status 2,
    // options that belong to the other direction included.
    const std::string usage_errors[] = {
        tool("difconv") + " --dither sparkle " + d + "junk.png " + d + "out.dif",
        tool("difconv") + " --alpha 300 " + d + "junk.png " + d + "out.dif",
        tool("difconv") + " " + d + "junk.png",
        tool("difconv") + " " + d + "junk.png " + d + "out.png",
        tool("difconv") + " --keep-black " + d + "junk.png " + d + "out.dif",
        tool("difconv") + " --dither none " + d + "junk.dif " + d + "out.png",
        tool("difconv") + " --transparent FF00FF " + d + "junk.dif " + d + "out.png",
        tool("palconv") + " --cell 0 " + d + "short.pal " + d + "out.png",
        tool("palconv") + " --cell 4 " + d + "short.pal " + d + "out.gpl",
        tool("palconv") + " --cell 4 " + d + "bad.gpl " + d + "out.pal",
        tool("palconv") + " " + d + "short.pal " + d + "out.pal",
    };
    // The inputs named here are the broken ones from above, which alone would give status 1.
    // Getting 2 shows that the command line is judged before the content of the input.
    for (const std::string& command : usage_errors) EXPECT_EQ(run(command), 2) << command;
    for (const char* out : {"out.dif", "out.png", "out.pal"}) EXPECT_FALSE(fs::exists(dir / out)) << out;
    EXPECT_EQ(run(tool("difconv") + " --help"), 0);
    EXPECT_EQ(run(tool("palconv") + " --help"), 0);
    fs::remove_all(dir);
}

TEST(Palconv, RecipeSwatchAndGimpPalettesAgree) {
    const fs::path dir = scratch("palconv");
    const std::string d = dir.string() + "/";
    std::ofstream(dir / "p.recipe") << "# ramp\nentry 0 000000\nentry 255 FFFFFF\n";
    ASSERT_EQ(run(tool("palconv") + " " + d + "p.recipe " + d + "p.pal"), 0);
    const std::vector<uint8_t> pal = read_bytes(dir / "p.pal");
    ASSERT_EQ(pal.size(), 768u);
    EXPECT_EQ(pal[0], 0);
    // The recipe sets entries 0 and 255 only. Those between are interpolated, so entry 128 has the
    // 8-bit level 128 before it is reduced to 6 bits; its red is byte 384.
    EXPECT_EQ(pal[128 * 3], level_6_of_8(128));
    EXPECT_EQ(pal[255 * 3 + 2], 63);
    // Through a swatch and back gives the same palette.
    ASSERT_EQ(run(tool("palconv") + " --cell 4 " + d + "p.pal " + d + "s.png"), 0);
    ASSERT_EQ(run(tool("palconv") + " " + d + "s.png " + d + "q.pal"), 0);
    EXPECT_EQ(read_bytes(dir / "q.pal"), pal);
    // A GIMP palette fills its entries and leaves the rest black.
    std::ofstream(dir / "g.gpl") << "GIMP Palette\nName: test\nColumns: 4\n#\n255 0 0 red\n  0 128 255\tblue\n";
    ASSERT_EQ(run(tool("palconv") + " " + d + "g.gpl " + d + "g.pal"), 0);
    const std::vector<uint8_t> g = read_bytes(dir / "g.pal");
    ASSERT_EQ(g.size(), 768u);
    // The 8-bit levels 255 and 128 become 63 and 32. The two source lines differ in leading spaces
    // and in a space or tab before the name, so both spellings have to parse.
    EXPECT_EQ(std::vector<uint8_t>(g.begin(), g.begin() + 6), (std::vector<uint8_t>{63, 0, 0, 0, 32, 63}));
    // Entry 2 and the last byte of the table. The bytes are unsigned, so the sum is zero only if
    // each of them is.
    EXPECT_EQ(g[6] + g[7] + g[8] + g[767], 0);
    // A .pal written as a GIMP palette reads back to the same entries, named after the file.
    ASSERT_EQ(run(tool("palconv") + " " + d + "p.pal " + d + "ramp.gpl"), 0);
    const std::vector<uint8_t> gpl = read_bytes(dir / "ramp.gpl");
    const std::string text(gpl.begin(), gpl.end());
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. The name comes from the output, ramp.gpl, not from the input p.pal.
    EXPECT_EQ(text.rfind("GIMP Palette\nName: ramp\n", 0), 0u) << text.substr(0, 40);
    EXPECT_NE(text.find("\n255 255 255\tIndex 255\n"), std::string::npos);
    ASSERT_EQ(run(tool("palconv") + " " + d + "ramp.gpl " + d + "r.pal"), 0);
    EXPECT_EQ(read_bytes(dir / "r.pal"), pal);
    fs::remove_all(dir);
}

}  // namespace
