// zorbalux-preview: plays the show with pause, step, seek, loop and, from a
// content folder, reload on every change.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/screenshot.h"
#include "machine/machine.h"
#include "tools/lib/output_file.h"
#include "tools/lib/show_timing.h"
#include "tools/lib/tool_cli.h"
#include "tools/preview/content_watch.h"
#include "tools/preview/preview_commands.h"
#include "tools/preview/preview_options.h"
#include "tools/preview/preview_player.h"
#include "tools/preview/preview_window.h"
#include "tools/render/png_scaled.h"

namespace {

// One global holds all this because the functions that use it are called back without it:
// close_watch and follow_content take no argument, and script_poll ignores its own.
struct Preview {
    PreviewOptions options;
    ContentWatch watch;
    bool watching = false;
    std::vector<OrderTime> orders;
    FILE* out = stdout;         // the status lines (the intro's own console lines go nowhere)
    FILE* script = nullptr;     // the control script
    int script_line = 0;
    // Set by the script's await command and cleared by follow_content on a failed build as well as
    // a good one, so a script can wait for an error too.
    bool awaiting_change = false;
    std::string note;           // the last content error, "" when the content built
    std::string started_in;     // where the program was started: shots are written from there
};

Preview preview;
// The handler only sets this flag, since little else is allowed inside a signal handler;
// follow_content acts on it at its next call.
volatile sig_atomic_t interrupted = 0;   // Ctrl+C or a termination: quit cleanly (the work folder goes)

void on_interrupt(int) { interrupted = 1; }

// Sends the same command that a quit in the control script leads to, so both end the run in the
// same way.
void quit() {
    PreviewCommand command;
    command.kind = PreviewCommandKind::quit;
    preview_command(command);
}

// std::exit runs the atexit handlers, so the work folder is removed here too; _exit or abort would
// leave it behind.
[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "zorbalux-preview: %s\n", message.c_str());
    std::exit(1);
}

bool is_file(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The timeline of the show in the current directory.
bool read_orders(std::vector<OrderTime>* orders, std::string* error) {
    std::vector<uint8_t> xm;
    if (!read_input_file("zorbalux.xm", &xm, error)) return false;
    return module_order_times(xm, orders, error);
}

// The forge beside this program.
std::string forge_path() {
    char self[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "forge";
    // readlink adds no terminating zero, so the length it returned marks the end of the text.
    std::string path(self, static_cast<size_t>(n));
    // Keeps all up to and including the last slash: /opt/bin/zorbalux-preview gives
    // /opt/bin/forge.
    return path.substr(0, path.rfind('/') + 1) + "forge";
}

void enter(const std::string& dir) {
    if (::chdir(dir.c_str()) != 0) die("cannot enter " + dir + ": " + std::strerror(errno));
}

// A changed content folder: the new show from the same moment, or the error
// beside the show that goes on.
void follow_content() {
    if (interrupted) quit();
    if (!preview.watching) return;
    std::string data_dir, error;
    switch (content_watch_poll(&preview.watch, &data_dir, &error)) {
    case ContentEvent::none: return;
    case ContentEvent::failed:
        preview.note = "content error: " + error;
        break;
    case ContentEvent::rebuilt: {
        std::vector<OrderTime> orders;
        const std::string here = preview.watch.current;
        // The poll has already removed the previous data folder, so the program must move before
        // it opens anything by a relative name.
        enter(data_dir);
        // A build can succeed and still hold a module that cannot be read; then the old timeline
        // stays and no restart is made.
        if (!read_orders(&orders, &error)) {
            preview.note = "content error: " + error;
            break;
        }
        preview.orders = orders;
        preview.note.clear();
        // The new timeline is handed over before the restart, so that the restart does not work
        // with the old order times.
        preview_set_orders(orders);
        preview_restart_here();
        break;
    }
    }
    // Reached after a failed or a good build, but not when nothing happened; an empty note stands
    // for content that built.
    preview_window_note(preview.note);
    preview.awaiting_change = false;
}

bool write_shot(const std::string& path, std::string* error) {
    // This is the picture last shown, not one drawn for the shot, so a script has to let one
    // appear first.
    const PreviewShown& s = preview_shown();
    if (!s.any) {
        *error = "no picture shown yet";
        return false;
    }
    const ScanoutPicture& p = s.picture;
    std::vector<uint8_t> bytes;
    if (!png_encode_scaled(p.pixels.data(), p.width, p.height, screen_scale_factors(p.width, p.height), &bytes,
                           error))
        return false;
    return write_output_file(path, bytes, error);
}

// The control script: its next line once the last one has been carried out.
void script_poll(void*) {
    // Comes before the check below, because it is what ends a wait for a change; the other way
    // round, the script would wait for ever.
    follow_content();
    if (!preview_settled() || preview.awaiting_change) return;
    char line[1024];
    if (!std::fgets(line, sizeof line, preview.script)) {
        // The end of the script ends the program, so a script needs no quit line of its own.
        quit();
        return;
    }
    ++preview.script_line;
    PreviewCommand command;
    std::string error;
    if (!parse_preview_command(line, &command, &error)) {
        // No message means the line holds nothing to carry out; the next call reads on. A real
        // mistake stops the program with its line number.
        if (error.empty()) return;
        die("line " + std::to_string(preview.script_line) + ": " + error);
    }
    switch (command.kind) {
    case PreviewCommandKind::shot:
        // The program may by now stand in a data folder that is deleted later. Started in
        // /home/me, a shot to a.png goes to /home/me/a.png.
        if (command.path[0] != '/') command.path = preview.started_in + "/" + command.path;
        if (!write_shot(command.path, &error)) die("line " + std::to_string(preview.script_line) + ": " + error);
        return;
    case PreviewCommandKind::status: {
        std::string line_out = preview_status_line();
        if (!preview.note.empty()) line_out += "  " + preview.note;
        std::fprintf(preview.out, "%s\n", line_out.c_str());
        // Output to a pipe is held back in a buffer; flushing lets a reader see each status as it
        // is given.
        std::fflush(preview.out);
        return;
    }
    case PreviewCommandKind::await_change:
        // Without a watched folder nothing would clear awaiting_change, and the script would hang.
        if (!preview.watching) die("line " + std::to_string(preview.script_line) + ": no content folder to watch");
        preview.awaiting_change = true;
        return;
    // All other kinds, such as quit, go on to the player; the next line waits until
    // preview_settled is true.
    default: preview_command(command);
    }
}

// The intro's console lines (the loader, the farewell of every run) are not
// the preview's: standard output goes nowhere, the status lines to a copy.
void quiet_intro_console() {
    // Text still in the buffer would otherwise be written after the switch and be lost.
    std::fflush(stdout);
    const int copy = ::dup(1);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    if (copy < 0 || null_fd < 0) return;
    preview.out = ::fdopen(copy, "w");
    ::dup2(null_fd, 1);
    ::close(null_fd);
}

void close_watch() { content_watch_close(&preview.watch); }

}  // namespace

int main(int argc, char** argv) {
    std::string error;
    if (!parse_preview_options(argc, argv, &preview.options, &error))
        return tool_usage_error("zorbalux-preview", error);
    const PreviewOptions& o = preview.options;
    if (o.help) {
        std::fputs(preview_usage().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("%s\n", tool_version_line("zorbalux-preview").c_str());
        return 0;
    }
    if (!o.control.empty()) {
        preview.script = o.control == "-" ? stdin : std::fopen(o.control.c_str(), "r");
        if (!preview.script) die("cannot read " + o.control + ": " + std::strerror(errno));
    }
    char here[PATH_MAX];
    if (!::getcwd(here, sizeof here)) die(std::string("cannot tell the current directory: ") + std::strerror(errno));
    // Has to be kept before enter changes the directory, because relative content and shot paths
    // are resolved against it.
    preview.started_in = here;
    std::string data_dir = o.data_dir;
    if (!o.content_dir.empty()) {
        std::string content = o.content_dir;
        // The folder is looked at and built again long after the directory has changed, so its
        // path must be absolute.
        if (content[0] != '/') content = preview.started_in + "/" + content;
        // Registered before the first build, so the work folder also goes when that build fails
        // and die ends the program.
        std::atexit(close_watch);
        // Only needed with a work folder to remove; without one both signals keep their default
        // action. One that arrives during the first build is acted on when follow_content first
        // runs.
        std::signal(SIGINT, on_interrupt);
        std::signal(SIGTERM, on_interrupt);
        if (!content_watch_open(&preview.watch, content, forge_path(), &data_dir, &error))
            die("the content does not build: " + error);
        preview.watching = true;
    }
    if (!data_dir.empty()) enter(data_dir);
    // Checked before a window opens, so a wrong folder ends with a plain message on the console.
    for (const char* name : {"zorbalux.xm", "zorbalux.rpk"})
        if (!is_file(name)) die(std::string("no ") + name + " in " + (data_dir.empty() ? "the current directory" : data_dir));
    if (!read_orders(&preview.orders, &error)) die("zorbalux.xm: " + error);

    PreviewSetup setup;
    setup.display_mode = o.display_mode;
    setup.invert = o.invert;
    setup.start = o.start;
    setup.orders = preview.orders;
    // A script takes the place of the window: it sets the clock, and script_poll calls
    // follow_content itself. With a window, follow_content is passed as the callback instead.
    if (preview.script) {
        setup.clock = PreviewClock::script;
        setup.front.poll = script_poll;
    } else if (!preview_window_open(&setup.front, follow_content, &error)) {
        die(error + " (--control FILE runs without a window)");
    }
    // Comes after the help and version texts, which belong on the real output, and before the
    // machine starts, whose console lines do not.
    quiet_intro_console();
    machine_power_on();
    const int status = preview_run(setup);
    if (!preview.script) preview_window_close();
    // Returning from main runs the atexit handler, which stops a running build and removes the
    // work folder.
    return status;
}
