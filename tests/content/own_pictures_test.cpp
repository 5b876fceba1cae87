// Pictures of one's own: a PNG in pictures/ becomes its member as difconv
// converts it, and every picture that the show cannot place, or recipe
// text that leaves its canvas, stops forge with a message and no archive.
#include <gtest/gtest.h>

#include "own_content.h"
#include "tools/lib/png_io.h"

using namespace content_test;

namespace {

// A picture with a transparent hole and a magenta band.
RgbaImage sample(uint32_t width, uint32_t height) {
    RgbaImage image;
    image.width = width, image.height = height;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Both bounds are exclusive: at 120 x 60 the hole covers x 41 to 59 and y 21 to 29.
            // Its pixels keep their colour and only lose their alpha.
            const bool hole = x > width / 3 && x < width / 2 && y > height / 3 && y < height / 2;
            // The top four rows are exactly FF00FF, the colour the test names as transparent, so
            // the conversion has both a colour key and an alpha hole to deal with.
            const bool band = y < 4;
            image.pixels.push_back(band ? 255 : uint8_t(x * 3));
            image.pixels.push_back(band ? 0 : uint8_t(y * 4));
            image.pixels.push_back(band ? 255 : uint8_t(255 - x));
            image.pixels.push_back(hole ? 0 : 255);
        }
    return image;
}

// Converts the same PNG by both routes, forge and difconv, and compares the bytes: first with
// matching options, then with the defaults, and last with a misspelt file name.
TEST(OwnPictures, APngBecomesItsMemberAsDifconvConvertsIt) {
    const fs::path content = copy_of_content("own_png");
    const fs::path root = content.parent_path();
    std::string error;
    ASSERT_TRUE(png_write((content / "pictures" / "logo5.png").string(), sample(120, 60), &error)) << error;
    // The recipe has to go, since a PNG and a recipe for the same member are refused.
    fs::remove(content / "pictures" / "logo5.recipe");
    write_text(content / "pictures" / "logo5.convert", "# flat colours\ndither none\ntransparent FF00FF\n");
    const ToolRun r = forge(content, root / "out");
    ASSERT_EQ(r.status, 0) << r.out;

    // These options repeat the side recipe's lines; change one and the other must follow, or the
    // comparison fails.
    ASSERT_EQ(run(tool("difconv") + " --dither none --transparent FF00FF " +
                  (content / "pictures" / "logo5.png").string() + " " + (root / "logo5.dif").string()),
              0);
    const std::vector<uint8_t> member = archive_member(root / "out" / "zorbalux.rpk", "logo5.dif");
    // The pixels alone take 120 * 60 * 2 = 14400 bytes. The check also rejects the empty vector
    // that archive_member returns for a missing member.
    EXPECT_GT(member.size(), 120u * 60u * 2u);
    EXPECT_TRUE(member == read_bytes(root / "logo5.dif")) << "forge and difconv convert the PNG differently";
    // Without the side recipe: difconv's defaults.
    fs::remove(content / "pictures" / "logo5.convert");
    // Forges into the same folder again, so the archive read below is the one made without the
    // side recipe.
    ASSERT_EQ(forge(content, root / "out").status, 0);
    ASSERT_EQ(run(tool("difconv") + " " + (content / "pictures" / "logo5.png").string() + " " +
                  (root / "logo5.dif").string()),
              0);
    EXPECT_TRUE(archive_member(root / "out" / "zorbalux.rpk", "logo5.dif") == read_bytes(root / "logo5.dif"));
    // A picture under a name the show does not load is left out with a
    // warning, an error with --strict.
    fs::copy(content / "pictures" / "logo5.png", content / "pictures" / "logo.png");
    // logo5.png is still in place, so the stray copy is the only thing to complain of, and without
    // --strict the run succeeds.
    const ToolRun misspelt = forge(content, root / "out");
    EXPECT_EQ(misspelt.status, 0);
    EXPECT_NE(misspelt.out.find("forge: warning: " + (content / "pictures" / "logo.png").string() +
                                " makes no member of the show"),
              std::string::npos)
        << misspelt.out;
    fs::remove_all(root / "strict");
    EXPECT_EQ(forge(content, root / "strict", " --strict").status, 1);
    EXPECT_EQ(entries_in(root / "strict"), 0u);
    fs::remove_all(root);
}

// Each case spoils a fresh copy of the content in one way, then expects exit status 1, a message
// naming the trouble, and an empty output folder.
TEST(OwnPictures, PicturesTheShowCannotPlaceAreRefusedByName) {
    const fs::path content = copy_of_content("own_bad_pictures");
    const fs::path root = content.parent_path();
    const fs::path pictures = content / "pictures";
    // Built once, ahead of the cases; it stays right because every case copies the content to the
    // same path.
    const std::string iwant3 = (pictures / "iwant3.recipe").string();
    std::string error;
    const struct {
        const char* what;
        // Run later, in the loop, after the fresh copy is made. The lambdas capture by reference,
        // so the paths and error must outlive the table.
        std::function<void()> make;
        // Any part of forge's output may match. The limits follow from the 320 x 200 screen: at
        // (100, 160) there is room for 220 x 40, and a shake of 9 pixels either way leaves 302 x
        // 182.
        std::string message;
    } cases[] = {
        {"a PNG larger than the screen",
         [&] { png_write((pictures / "mago5.png").string(), sample(640, 480), &error), fs::remove(pictures / "mago5.recipe"); },
         (pictures / "mago5.png").string() + ": mago5.dif is 640 x 480; the screen holds at most 320 x 200"},
        {"a word picture past the screen at its place",
         [&] { replace_line(iwant3, "size", "size 250 60"); },
         iwant3 + ": iwant3.dif is 250 x 60; placed at (100, 160) the screen holds at most 220 x 40"},
        {"a logo too wide to shake",
         [&] { png_write((pictures / "logo5.png").string(), sample(310, 100), &error), fs::remove(pictures / "logo5.recipe"); },
         "logo5.dif is 310 x 100; centred and shaking by up to 9 pixels the screen holds at most 302 x 182"},
        {"a PNG beside a recipe",
         [&] { png_write((pictures / "delfin1.png").string(), sample(40, 30), &error); },
         "would make delfin1.dif; keep one"},
        {"a side recipe without its PNG",
         [&] { write_text(pictures / "delfin2.convert", "dither none\n"); },
         (pictures / "delfin2.convert").string() + " belongs to a PNG picture"},
        {"a bad side recipe line",
         [&] { png_write((pictures / "what1.png").string(), sample(40, 30), &error), fs::remove(pictures / "what1.recipe"),
               write_text(pictures / "what1.convert", "dither none\nalpha 300\n"); },
         (pictures / "what1.convert").string() + ":2: alpha takes a number from 0 to 256"},
        {"a file that is no PNG",
         [&] { write_text(pictures / "what2.png", "not a picture"), fs::remove(pictures / "what2.recipe"); },
         "what2.png"},
        {"text wider than its canvas",
         [&] { replace_line(iwant3, "text", "text DejaVuSans-Bold 30 52 31 centre \"EYES EYES EYES\""); },
         iwant3 + ":5: the text is "},
        {"text past the canvas edge",
         [&] { replace_line(iwant3, "text", "text DejaVuSans-Bold 30 90 31 centre \"EYES\""); },
         iwant3 + ":5: the text runs from x = "},
    };
    for (const auto& c : cases) {
        // The old copy must go first: a PNG left by one case would spoil the next, and fs::copy
        // without an overwrite option fails on files that exist.
        fs::remove_all(content);
        fs::copy(content_dir(), content, fs::copy_options::recursive);
        c.make();
        const fs::path out = root / "out";
        // forge() creates the folder again, so the count below sees only what this run left.
        fs::remove_all(out);
        const ToolRun r = forge(content, out);
        // run_kept gives -1 when the tool does not exit normally, so a crash does not pass as a
        // refusal. EXPECT lets the remaining cases run.
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << ": " << r.out;
        EXPECT_EQ(entries_in(out), 0u) << c.what << ": forge left files behind";
    }
    fs::remove_all(root);
}

}  // namespace
