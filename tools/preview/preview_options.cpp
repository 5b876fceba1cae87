#include "tools/preview/preview_options.h"

#include "tools/lib/text_values.h"
#include "video/display_modes.h"

std::string preview_usage() {
    return "Usage: zorbalux-preview [-mN] [-r] [--start TIME] [--data DIR | --content DIR]\n"
           "                        [--control FILE]\n"
           "\n"
           "Plays the show for people making one: pause, step, seek to an order or a\n"
           "time, loop a stretch; with a content folder, rebuilds it with forge when a\n"
           "file changes and goes on at the same moment of the new show.\n"
           "\n"
           "  -mN             display mode 0 to 8 (default 3), as zorbalux-render\n"
           "  -r              exchange red and blue, as the intro's -r\n"
           "  --start TIME    begin at this moment, seconds or M:SS.s\n"
           "  --data DIR      where zorbalux.xm and zorbalux.rpk are (default: here)\n"
           "  --content DIR   a content folder, built with the forge beside this program\n"
           "  --control FILE  no window and no sound: commands from FILE (- standard\n"
           "                  input), one a line, on the show's own clock\n"
           "  --help          this text\n"
           "  --version       the version\n"
           "\n"
           "Keys: Space or Pause pause or go on, . one pass on (paused), Right the next\n"
           "order, Left the start of this order (or the one before), G type a time and\n"
           "Enter, L mark a loop's start, then its end, then loop off; a click on the\n"
           "timeline goes there; Q or Escape quits.\n"
           "Commands: pause, resume, toggle, step, seek TIME, next, previous,\n"
           "loop FROM TO, loop off, play SECONDS, shot FILE, status, await-change, quit.\n";
}

bool parse_preview_options(int argc, char** argv, PreviewOptions* options, std::string* error) {
    PreviewOptions o;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string* into) -> bool {
            if (i + 1 >= argc || !*argv[i + 1]) {
                *error = arg + " needs a value";
                return false;
            }
            *into = argv[++i];
            return true;
        };
        std::string text;
        long number = 0;
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg.size() > 2 && arg[0] == '-' && (arg[1] == 'm' || arg[1] == 'M')) {
            if (!parse_whole_number(arg.substr(2), 0, 255, &number) ||
                !find_display_mode(static_cast<uint8_t>(number))) {
                *error = "no display mode " + arg;
                return false;
            }
            o.display_mode = static_cast<int>(number);
        } else if (arg == "-r" || arg == "-R") {
            o.invert = true;
        } else if (arg == "--start") {
            if (!value(&text)) return false;
            if (!parse_show_time(text, &o.start)) {
                *error = "--start must be seconds or M:SS.s from 0 to 86400, not '" + text + "'";
                return false;
            }
        } else if (arg == "--data" || arg == "--content" || arg == "--control") {
            std::string* into = arg == "--data" ? &o.data_dir : arg == "--content" ? &o.content_dir : &o.control;
            if (!into->empty()) {
                *error = arg + " is given twice";
                return false;
            }
            if (!value(into)) return false;
        } else {
            *error = (arg.rfind("-", 0) == 0 ? "unknown option '" : "unexpected argument '") + arg + "'";
            return false;
        }
    }
    if (!o.data_dir.empty() && !o.content_dir.empty()) {
        *error = "give only one of --data and --content";
        return false;
    }
    *options = o;
    return true;
}
