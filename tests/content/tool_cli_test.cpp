// Every tool's manners on the command line: --version and --help on standard
// output with status 0, an unknown option named on standard error in one line
// with a pointer to --help and status 2.
#include <gtest/gtest.h>

#include <cstdio>

#include "test_support.h"
#include "tests/lib/display_mode_numbers.h"

using namespace content_test;

namespace {

// The status stays at -1 unless the command ended by a normal exit.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// Runs the command through the shell with each stream sent to its own file, then reads both back
// before deleting the directory. Every call in this process uses the same scratch path, so calls
// must follow one another and never overlap.
Outcome capture(const std::string& command) {
    const fs::path dir = scratch("cli");
    const std::string out = (dir / "out").string(), err = (dir / "err").string();
    const int status = std::system((command + " >" + out + " 2>" + err).c_str());
    Outcome o;
    // std::system returns a wait status, not the exit code, so it has to be decoded before it can
    // be compared with 0, 1 or 2.
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const std::vector<uint8_t> a = read_bytes(out), b = read_bytes(err);
    o.out.assign(a.begin(), a.end());
    o.err.assign(b.begin(), b.end());
    fs::remove_all(dir);
    return o;
}

// Each entry serves both as the file name of the binary and as the name the tool must print about
// itself.
const char* const tools[] = {"rpk", "difconv", "dfnconv", "palconv", "forge", "zorbalux-render"};

TEST(ToolCommandLine, VersionHelpAndUnknownOptionAreAlikeInEveryTool) {
    for (const char* name : tools) {
        SCOPED_TRACE(name);
        const Outcome version = capture(tool(name) + " --version");
        EXPECT_EQ(version.status, 0);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test: a match gives 0, anything else gives npos.
        EXPECT_EQ(version.out.rfind(std::string(name) + " (zorbalux) ", 0), 0u) << version.out;
        EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '\n'), 1) << version.out;
        EXPECT_EQ(version.err, "");

        const Outcome help = capture(tool(name) + " --help");
        EXPECT_EQ(help.status, 0);
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + name + " ", 0), 0u) << help.out;
        EXPECT_NE(help.out.find("--version"), std::string::npos);
        EXPECT_EQ(help.err, "");

        const Outcome unknown = capture(tool(name) + " --no-such-option");
        EXPECT_EQ(unknown.status, 2);
        EXPECT_EQ(unknown.out, "");
        // The whole text is compared, so an extra warning on standard error fails here too.
        EXPECT_EQ(unknown.err, std::string(name) + ": unknown option '--no-such-option'\nTry '" + name +
                                   " --help' for more information.\n");
    }
}

TEST(ToolCommandLine, UsageErrorsGiveTwoAndFailuresOne) {
    const fs::path dir = scratch("statuses");
    const std::string d = dir.string() + "/";
    // Status 2 means the command line itself is wrong, 1 that a well-formed request failed. The
    // two dfnconv sheet rows name the same missing font: with --rows 3 the answer is 2, without it
    // 1, so a bad option value must win over the missing file.
    const struct {
        std::string command;
        int status;
    } cases[] = {
        {tool("rpk"), 2},
        {tool("rpk") + " q x.rpk", 2},
        {tool("rpk") + " a x.rpk -m9 y", 2},
        {tool("rpk") + " l " + d + "missing.rpk", 1},
        {tool("dfnconv"), 2},
        {tool("dfnconv") + " sheet " + d + "missing.dfn " + d + "o.png --rows 3", 2},
        {tool("dfnconv") + " sheet " + d + "missing.dfn " + d + "o.png", 1},
        {tool("forge"), 2},
        {tool("forge") + " --content " + d + "none --out " + d, 1},
        {tool("zorbalux-render") + " -m" + std::to_string(unlisted_display_mode()) + " --png " + d + "f", 2},
        {tool("zorbalux-render") + " --data " + d + "none --png " + d + "f", 1},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.command), c.status) << c.command;
    fs::remove_all(dir);
}

// A face that lacks characters asked for is refused, and no font is written.
TEST(ToolCommandLine, DfnconvRefusesCodesTheFaceLacks) {
    const fs::path dir = scratch("lacks");
    // Codes 48-57 are the ten digits, which the face has; 128-140 are 140 - 128 + 1 = 13 codes it
    // lacks. The message must count and name only the latter. The test depends on the font being
    // installed at this path.
    const Outcome o = capture(tool("dfnconv") + " build /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf " +
                              (dir / "x.dfn").string() + " --range 48-57 --range 128-140");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("no character for 13 of the codes asked (128-140)"), std::string::npos) << o.err;
    // This must be checked before the directory is removed, or it would pass whatever the tool had
    // written.
    EXPECT_FALSE(fs::exists(dir / "x.dfn"));
    fs::remove_all(dir);
}

}  // namespace
