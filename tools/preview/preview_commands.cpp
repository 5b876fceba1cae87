#include "tools/preview/preview_commands.h"

#include <sstream>
#include <vector>

#include "tools/lib/text_values.h"

namespace {

struct Word {
    const char* name;
    PreviewCommandKind kind;
    int times;   // how many times follow it
};

constexpr Word words[] = {
    {"pause", PreviewCommandKind::pause, 0},       {"resume", PreviewCommandKind::resume, 0},
    {"toggle", PreviewCommandKind::toggle, 0},     {"step", PreviewCommandKind::step, 0},
    {"seek", PreviewCommandKind::seek, 1},         {"next", PreviewCommandKind::next, 0},
    {"previous", PreviewCommandKind::previous, 0}, {"loop", PreviewCommandKind::loop, 2},
    {"play", PreviewCommandKind::play, 1},         {"shot", PreviewCommandKind::shot, 0},
    {"status", PreviewCommandKind::status, 0},     {"quit", PreviewCommandKind::quit, 0},
    {"await-change", PreviewCommandKind::await_change, 0},
};

}  // namespace

bool parse_preview_command(const std::string& line, PreviewCommand* command, std::string* error) {
    error->clear();
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> parts;
    for (std::string part; in >> part;) parts.push_back(part);
    if (parts.empty()) return false;
    PreviewCommand c;
    if (parts[0] == "loop" && parts.size() == 2 && parts[1] == "off") {
        c.kind = PreviewCommandKind::loop_off;
        *command = c;
        return true;
    }
    for (const Word& w : words) {
        if (parts[0] != w.name) continue;
        c.kind = w.kind;
        if (w.kind == PreviewCommandKind::shot) {
            if (parts.size() != 2) {
                *error = "shot needs one file name";
                return false;
            }
            c.path = parts[1];
            *command = c;
            return true;
        }
        if (parts.size() != size_t(1 + w.times)) {
            *error = parts[0] + (w.times == 0 ? " takes nothing after it" : w.times == 1 ? " needs one time" : " needs two times (or off)");
            return false;
        }
        double* into[2] = {&c.seconds, &c.until};
        for (int i = 0; i < w.times; ++i) {
            if (!parse_show_time(parts[size_t(1 + i)], into[i])) {
                *error = "'" + parts[size_t(1 + i)] + "' is not a time (seconds or M:SS.s)";
                return false;
            }
        }
        if (c.kind == PreviewCommandKind::loop && !(c.until > c.seconds)) {
            *error = "a loop must end after it begins";
            return false;
        }
        *command = c;
        return true;
    }
    *error = "unknown command '" + parts[0] + "'";
    return false;
}
