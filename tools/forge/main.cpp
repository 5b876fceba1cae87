// forge: builds the show's content from a content folder: the archive
// zorbalux.rpk (pictures, fonts, palette, words), the music module
// zorbalux.xm (composed, or the content's own module checked against the
// scenes' map of orders), a contact sheet of the pictures and fonts and a
// timing sheet of the orders. The same sources give the same bytes on every
// run. forge --new writes the default content's sources as a starter kit.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/forge/archive_stage.h"
#include "tools/forge/contact_sheet.h"
#include "tools/forge/content_members.h"
#include "tools/forge/module_check.h"
#include "tools/forge/picture_members.h"
#include "tools/forge/starter_kit.h"
#include "tools/forge/timing_sheet.h"
#include "tools/lib/file_names.h"
#include "tools/lib/output_file.h"
#include "tools/lib/png_io.h"
#include "tools/lib/show_timing.h"
#include "tools/lib/tool_cli.h"
#include "tools/lib/xm_song.h"

namespace {

const char tool[] = "forge";

const char help_text[] =
    "Usage: forge --content DIR --out DIR [--sheet FILE] [--timing FILE] [--strict]\n"
    "             [--verbose]\n"
    "       forge --new DIR\n"
    "Builds the show's content from its sources.\n"
    "\n"
    "  --content DIR  the sources: DIR/pictures/NAME.recipe or NAME.png,\n"
    "                 DIR/fonts/*.recipe, DIR/palettes/tv.recipe, DIR/words.txt\n"
    "                 and, in place of the composed music, DIR/music.xm\n"
    "  --out DIR      where zorbalux.rpk and zorbalux.xm are written (must exist)\n"
    "  --sheet FILE   also write a contact sheet of every picture and font (PNG)\n"
    "  --timing FILE  also write the timing sheet: each order's length and what\n"
    "                 the scene shows then (text)\n"
    "  --strict       a warning (something of the show a viewer would miss, a\n"
    "                 picture file that makes no member) is an error: nothing is\n"
    "                 written\n"
    "  --verbose      show the packer's lines for every member\n"
    "  --new DIR      write a copy of the default content's sources into DIR (a\n"
    "                 new folder) to make an invitation of one's own from\n"
    "  --help         this text\n"
    "  --version      the version\n"
    "\n"
    "Each output replaces its file only once it is complete.\n";

constexpr const char* own_module_name = "music.xm";

int fail(const std::string& message) { return tool_failure(tool, message); }

// stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
// examined gives false.
bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only prints. Callers raise the warning count themselves, and that count is what --strict looks
// at.
void warn(const std::string& message) { std::fprintf(stderr, "%s: warning: %s\n", tool, message.c_str()); }

// The music: the content's own module, checked and its map printed (and
// kept in *map, the timing sheet), or the composed one. Counts the warnings.
bool choose_music(const std::string& content_dir, const std::vector<ContentMember>& members,
                  std::vector<uint8_t>* xm, std::string* map, int* warnings, std::string* error) {
    const std::string own = content_dir + "/" + own_module_name;
    // *map stays empty on this path, which tells main that a timing sheet still has to be made if
    // one was asked for.
    if (!path_exists(own)) {
        *xm = build_zorbalux_xm();
        return true;
    }
    if (!read_input_file(own, xm, error)) return false;
    std::vector<OrderTime> orders;
    // Reading the order times doubles as the check of the module: one that fails here ends the
    // run, with its path put in front of the message.
    if (!module_order_times(*xm, &orders, error)) {
        *error = own + ": " + *error;
        return false;
    }
    std::printf("forge: the music is %s, in place of the composed module\n", own.c_str());
    int32_t mago_height = 0;
    // The height comes from the picture just built, so the members must exist before the music is
    // chosen. Both the sheet and the warnings depend on it.
    if (!mago_picture_height(members, &mago_height, error)) return false;
    *map = timing_sheet_of(orders, mago_height);
    std::fputs(map->c_str(), stdout);
    // The warnings below go to stderr; flushing first keeps them after the map when both streams
    // end up in one place.
    std::fflush(stdout);
    for (const std::string& miss : module_misses(orders, mago_height)) {
        warn(own + ": " + miss);
        ++*warnings;
    }
    return true;
}

}  // namespace

// Runs in a fixed order: read the options, handle --new on its own, check the folders, build the
// members, choose the music, weigh the warnings, make the optional sheets and only then write.
// Each step relies on the results of those before it, and the first failure ends the run.
int main(int argc, char** argv) {
    std::string content_dir, out_dir, sheet_path, timing_path, new_dir;
    bool verbose = false, strict = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument as it stands and steps past it, so "--out --strict" would name a
        // directory called --strict. False means nothing followed the option.
        auto value = [&](std::string* into) {
            if (i + 1 >= argc) return false;
            *into = argv[++i];
            return true;
        };
        if (tool_info_option(tool, arg, help_text)) return 0;
        if (arg == "--content") {
            if (!value(&content_dir)) return tool_usage_error(tool, "--content needs a directory");
        } else if (arg == "--out") {
            if (!value(&out_dir)) return tool_usage_error(tool, "--out needs a directory");
        } else if (arg == "--sheet") {
            if (!value(&sheet_path)) return tool_usage_error(tool, "--sheet needs a file name");
        } else if (arg == "--timing") {
            if (!value(&timing_path)) return tool_usage_error(tool, "--timing needs a file name");
        } else if (arg == "--new") {
            if (!value(&new_dir)) return tool_usage_error(tool, "--new needs a directory");
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--strict") {
            strict = true;
        } else {
            return tool_usage_error(tool, (arg.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") +
                                              arg + "'");
        }
    }
    std::string error;
    // An empty path is the sign that an option was not given; the same holds for the sheet and
    // timing paths further down.
    if (!new_dir.empty()) {
        if (!content_dir.empty() || !out_dir.empty()) return tool_usage_error(tool, "--new goes alone");
        if (!write_starter_kit(new_dir, &error)) return fail(error);
        std::printf("forge: the default content's sources are in %s; build them with\n"
                    "  forge --content %s --out DIR\n",
                    new_dir.c_str(), new_dir.c_str());
        return 0;
    }
    if (content_dir.empty() || out_dir.empty()) return tool_usage_error(tool, "--content and --out are required");
    // Both folders are checked before the build, so a mistyped output directory shows up before
    // any work is done.
    if (!is_directory(content_dir)) return fail("no content directory " + content_dir);
    if (!is_directory(out_dir)) return fail("no output directory " + out_dir);

    std::vector<ContentMember> members;
    // Comes first because the music check, the contact sheet and the timing sheet all read the
    // finished members.
    if (!build_content_members(content_dir, &members, &error)) return fail(error);
    int warnings = 0;
    // These are picture files that make no member. They do not stop a normal run, but they count
    // towards --strict.
    for (const std::string& stray : stray_pictures(content_dir)) {
        warn(stray);
        ++warnings;
    }
    std::vector<uint8_t> xm;
    std::string timing;   // the timing sheet, made once
    if (!choose_music(content_dir, members, &xm, &timing, &warnings, &error)) return fail(error);
    // Placed after both sources of warnings have been counted. One stray picture and two misses in
    // the module give "3 warnings and --strict: nothing written".
    if (strict && warnings > 0)
        return fail(std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
                    " and --strict: nothing written");

    // Everything is made before anything is written.
    RgbaImage sheet;
    if (!sheet_path.empty() && !make_contact_sheet(members, &sheet, &error)) return fail(error);
    // With the content's own module the sheet was already made while the music was chosen, and is
    // reused; only the composed module still needs one here.
    if (!timing_path.empty() && timing.empty() && !make_timing_sheet(xm, members, &timing, &error))
        return fail(error);
    // The outputs are written one after another, not as a unit: if one fails, those before it stay
    // written and those after it are not attempted.
    if (!write_content_archive(out_dir + "/zorbalux.rpk", members, verbose, &error)) return fail(error);
    if (!write_output_file(out_dir + "/zorbalux.xm", xm, &error)) return fail(error);
    if (!sheet_path.empty() && !png_write(sheet_path, sheet, &error)) return fail(error);
    // The sheet is text, but write_output_file takes bytes, so the characters are copied over
    // unchanged.
    if (!timing_path.empty() &&
        !write_output_file(timing_path, std::vector<uint8_t>(timing.begin(), timing.end()), &error))
        return fail(error);
    return 0;
}
