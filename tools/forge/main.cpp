// forge: builds the show's default content from content/: the archive
// zorbalux.rpk (pictures, fonts, palette), the music module zorbalux.xm, a
// contact sheet of the pictures and fonts and a timing sheet of the orders. The same sources give the same
// bytes on every run.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/forge/archive_stage.h"
#include "tools/forge/contact_sheet.h"
#include "tools/forge/content_members.h"
#include "tools/forge/timing_sheet.h"
#include "tools/lib/output_file.h"
#include "tools/lib/png_io.h"
#include "tools/lib/tool_cli.h"
#include "tools/lib/xm_song.h"

namespace {

const char tool[] = "forge";

// Options are parsed by hand in main, so a new one needs a line here as well as a branch there.
const char help_text[] =
    "Usage: forge --content DIR --out DIR [--sheet FILE] [--timing FILE] [--verbose]\n"
    "Builds the default content of the show from its sources.\n"
    "\n"
    "  --content DIR  the sources: DIR/pictures/*.recipe, DIR/fonts/*.recipe,\n"
    "                 DIR/palettes/tv.recipe\n"
    "  --out DIR      where zorbalux.rpk and zorbalux.xm are written (must exist)\n"
    "  --sheet FILE   also write a contact sheet of every picture and font (PNG)\n"
    "  --timing FILE  also write the timing sheet: each order's length and what\n"
    "                 the scene shows then (text)\n"
    "  --verbose      show the packer's lines for every member\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "Each output replaces its file only once it is complete.\n";

int fail(const std::string& message) { return tool_failure(tool, message); }

bool is_directory(const std::string& path) {
    // stat follows symbolic links, so a link to a directory passes; a path that cannot be examined
    // counts as no directory.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Checks the whole command line and both directories before it builds or writes. The archive and
// the module come first, then the optional sheets, so a failure in a sheet leaves the two main
// outputs already in place.
int main(int argc, char** argv) {
    std::string content_dir, out_dir, sheet_path, timing_path;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Captures i by reference and moves it past the value, so the loop does not read that
        // value as an option. The next argument is taken whatever it looks like, and a repeated
        // option overwrites the earlier value.
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        // Runs before the branches and before the check for required options, so an information
        // option works without --content and --out.
        if (tool_info_option(tool, arg, help_text)) return 0;
        if (arg == "--content") {
            if (!value(&content_dir)) return tool_usage_error(tool, "--content needs a directory");
        } else if (arg == "--out") {
            if (!value(&out_dir)) return tool_usage_error(tool, "--out needs a directory");
        } else if (arg == "--sheet") {
            if (!value(&sheet_path)) return tool_usage_error(tool, "--sheet needs a file name");
        } else if (arg == "--timing") {
            if (!value(&timing_path)) return tool_usage_error(tool, "--timing needs a file name");
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            // rfind with position 0 can match only at the start, which makes it a prefix test:
            // "-x" is reported as an unknown option, "x" as an unexpected argument.
            return tool_usage_error(tool, (arg.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") +
                                              arg + "'");
        }
    }
    // Empty strings stand for options that were not given, so an empty value for either directory
    // is refused here too.
    if (content_dir.empty() || out_dir.empty()) return tool_usage_error(tool, "--content and --out are required");
    if (!is_directory(content_dir)) return fail("no content directory " + content_dir);
    if (!is_directory(out_dir)) return fail("no output directory " + out_dir);

    std::string error;
    std::vector<ContentMember> members;
    // Everything is built in memory before the first write, so a bad recipe leaves existing
    // outputs alone.
    if (!build_content_members(content_dir, &members, &error)) return fail(error);
    if (!write_content_archive(out_dir + "/zorbalux.rpk", members, verbose, &error)) return fail(error);
    // The same bytes go to the file and to the timing sheet below, so the times describe exactly
    // the module that was written.
    const std::vector<uint8_t> xm = build_zorbalux_xm();
    if (!write_output_file(out_dir + "/zorbalux.xm", xm, &error)) return fail(error);
    // An empty path means that no contact sheet was asked for; the timing path works the same way.
    if (!sheet_path.empty()) {
        RgbaImage sheet;
        if (!make_contact_sheet(members, &sheet, &error)) return fail(error);
        if (!png_write(sheet_path, sheet, &error)) return fail(error);
    }
    if (!timing_path.empty()) {
        std::string text;
        if (!make_timing_sheet(xm, members, &text, &error)) return fail(error);
        if (!write_output_file(timing_path, std::vector<uint8_t>(text.begin(), text.end()), &error))
            return fail(error);
    }
    return 0;
}
