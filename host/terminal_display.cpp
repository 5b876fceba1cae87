// Terminal display: cells built from the scan-out (or the text screen's cells), a
// diff against what the terminal shows, and escape sequences for the cells
// that changed.
#include "host/terminal_display.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/fd_write.h"
#include "machine/refresh_grid.h"
#include "machine/scanout.h"
#include "machine/text_screen.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double redraw_interval = 1.0 / terminal_display_rate;
constexpr uint32_t upper_half_block = 0x2580;
// Text screens of more rows than this are pictures (the 80 x 50 mode);
// the 25- and 28-row modes are the console.
constexpr int console_rows = 30;

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL};

struct Cell {
    uint32_t glyph;
    uint32_t fg;
    uint32_t bg;
    bool operator==(const Cell&) const = default;
};

struct Display {
    bool checked = false;
    bool usable = false;           // standard output is a terminal
    volatile sig_atomic_t active = 0;   // on the alternate screen
    // Set by a fatal signal, which may arrive on another thread (the audio
    // device's) while the program thread is drawing: nothing is drawn after it.
    volatile sig_atomic_t ended = 0;
    int real_out = -1;             // the terminal while standard output is held
    int held_fd = -1;              // console output written while active
    bool handlers = false;
    struct sigaction previous[sizeof fatal_signals / sizeof fatal_signals[0]];
    RefreshGrid redraws = refresh_grid_make(redraw_interval, 0.25);
    uint64_t draws = 0;
    bool drawn_once = false;
    int cols = 0, rows = 0;        // terminal size of the last draw
    std::vector<Cell> shown;       // what the terminal holds, cols x rows
    std::vector<Cell> next;
    std::string out;
};

Display display;

void write_text(int fd, const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    write_all(fd, text, n);
}

constexpr const char* leave_sequence = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Normal screen, cursor on, standard output back, held output printed. Uses
// only calls that are safe in a signal handler.
void leave_screen() {
    if (!display.active) return;
    display.active = 0;
    write_text(display.real_out, leave_sequence);
    ::dup2(display.real_out, STDOUT_FILENO);
    ::close(display.real_out);
    display.real_out = -1;
    if (display.held_fd >= 0) {
        copy_from_start(display.held_fd, STDOUT_FILENO);
        ::close(display.held_fd);
        display.held_fd = -1;
    }
}

void on_fatal_signal(int sig) {
    display.ended = 1;
    leave_screen();
    for (size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; ++i) {
        if (fatal_signals[i] != sig) continue;
        const struct sigaction& old = display.previous[i];
        if (!(old.sa_flags & SA_SIGINFO) && old.sa_handler != SIG_DFL && old.sa_handler != SIG_IGN) {
            old.sa_handler(sig);   // the key reader puts the terminal mode back and re-raises
            return;
        }
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void install_handlers() {
    if (display.handlers) return;
    display.handlers = true;
    std::atexit(terminal_display_close);
    for (size_t i = 0; i < sizeof fatal_signals / sizeof fatal_signals[0]; ++i) {
        ::sigaction(fatal_signals[i], nullptr, &display.previous[i]);
        if (display.previous[i].sa_handler == SIG_IGN) continue;
        struct sigaction act{};
        act.sa_handler = on_fatal_signal;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESETHAND;
        ::sigaction(fatal_signals[i], &act, nullptr);
    }
}

bool enter_screen() {
    std::fflush(stdout);
    FILE* held = std::tmpfile();
    if (!held) return false;
    int held_fd = ::dup(::fileno(held));
    std::fclose(held);   // the duplicate keeps the unnamed file
    int real_out = ::dup(STDOUT_FILENO);
    if (held_fd < 0 || real_out < 0 || ::dup2(held_fd, STDOUT_FILENO) < 0) {
        if (held_fd >= 0) ::close(held_fd);
        if (real_out >= 0) ::close(real_out);
        return false;
    }
    display.held_fd = held_fd;
    display.real_out = real_out;
    install_handlers();
    display.active = 1;
    write_text(real_out, "\x1b[?1049h\x1b[?25l\x1b[0m\x1b[2J");
    display.drawn_once = false;
    return true;
}

// The PC's glyphs for character codes 0 to 31 and 127.
constexpr uint16_t low_glyphs[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9,
    0x2642, 0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7,
    0x25AC, 0x21A8, 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

uint32_t unicode_of_pc_char(uint8_t ch) {
    if (ch < 0x20) return low_glyphs[ch];
    if (ch == 0x7F) return 0x2302;
    return pc_char_unicode(ch);
}

// The text screen the VGA shows, or no columns in any graphics mode.
TextScreenCells current_text_screen() {
    TextScreenCells t{0, 0, {}};
    if (scanout_kind() == ScanoutKind::text) text_screen_cells(t);
    return t;
}

// The text cells themselves, centred.
void text_cells(const TextScreenCells& t, int x0, int y0) {
    for (int row = 0; row < t.rows; ++row) {
        for (int column = 0; column < t.columns; ++column) {
            const TextCell& cell = t.cells[static_cast<size_t>(row) * t.columns + column];
            display.next[static_cast<size_t>(y0 + row) * display.cols + x0 + column] = {
                unicode_of_pc_char(cell.character), cell.foreground, cell.background};
        }
    }
}

// Average colour of a source rectangle [x0, x1) x [y0, y1).
uint32_t average(const uint32_t* pixels, int width, int x0, int x1, int y0, int y1) {
    uint32_t r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * width + x];
            r += (p >> 16) & 0xFF;
            g += (p >> 8) & 0xFF;
            b += p & 0xFF;
            ++n;
        }
    if (n == 0) return 0;
    return ((r / n) << 16) | ((g / n) << 8) | (b / n);
}

// The picture at 4:3 in half blocks: cells about twice as tall as wide make
// each half a square dot, so the picture is 8/3 cells across per cell down.
void half_block_cells(const uint32_t* pixels, int width, int height) {
    int cells_down = std::min(display.rows, display.cols * 3 / 8);
    if (cells_down < 1) cells_down = 1;
    int cells_across = std::min(display.cols, (cells_down * 8 + 1) / 3);
    const int x0 = (display.cols - cells_across) / 2;
    const int y0 = (display.rows - cells_down) / 2;
    const int dots_down = cells_down * 2;
    for (int cy = 0; cy < cells_down; ++cy) {
        for (int cx = 0; cx < cells_across; ++cx) {
            const int sx0 = cx * width / cells_across;
            const int sx1 = std::max(sx0 + 1, (cx + 1) * width / cells_across);
            uint32_t halves[2];
            for (int k = 0; k < 2; ++k) {
                const int dy = cy * 2 + k;
                const int sy0 = dy * height / dots_down;
                const int sy1 = std::max(sy0 + 1, (dy + 1) * height / dots_down);
                halves[k] = average(pixels, width, sx0, std::min(sx1, width), sy0, std::min(sy1, height));
            }
            display.next[static_cast<size_t>(y0 + cy) * display.cols + x0 + cx] = {upper_half_block, halves[0],
                                                                                    halves[1]};
        }
    }
}

void append_colour(bool foreground, uint32_t rgb) {
    char sgr[32];
    std::snprintf(sgr, sizeof sgr, "\x1b[%d;2;%u;%u;%um", foreground ? 38 : 48, (rgb >> 16) & 0xFF,
                  (rgb >> 8) & 0xFF, rgb & 0xFF);
    display.out += sgr;
}

// Escape sequences for the cells that differ from what is on the terminal.
void emit_changes() {
    display.out.clear();
    bool colours_known = false;
    uint32_t fg = 0, bg = 0;
    int cursor = -1;   // cell index the terminal's cursor is at, -1 unknown
    for (int i = 0, n = display.cols * display.rows; i < n; ++i) {
        const Cell& c = display.next[static_cast<size_t>(i)];
        if (display.drawn_once && c == display.shown[static_cast<size_t>(i)]) continue;
        if (cursor != i) {
            char move[32];
            std::snprintf(move, sizeof move, "\x1b[%d;%dH", i / display.cols + 1, i % display.cols + 1);
            display.out += move;
        }
        if (!colours_known || c.fg != fg) append_colour(true, c.fg);
        if (!colours_known || c.bg != bg) append_colour(false, c.bg);
        colours_known = true;
        fg = c.fg;
        bg = c.bg;
        append_utf8(c.glyph, &display.out);
        cursor = (i % display.cols == display.cols - 1) ? -1 : i + 1;
    }
    display.shown = display.next;
    display.drawn_once = true;
    if (!display.out.empty() && !display.ended) write_all(display.real_out, display.out.data(), display.out.size());
}

}  // namespace

void terminal_display_show(const uint32_t* pixels, int width, int height) {
    if (!display.checked) {
        display.checked = true;
        display.usable = ::isatty(STDOUT_FILENO) != 0;
    }
    if (!display.usable || display.ended || !pixels || width <= 0 || height <= 0) return;
    const TextScreenCells text = current_text_screen();
    if (text.columns > 0 && text.rows <= console_rows) {
        leave_screen();
        return;
    }
    // The terminal redraws on a grid of its own, slower than the monitor's:
    // at the first refresh at or after each point of it.
    const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    if (display.active && display.drawn_once && !refresh_grid_due(display.redraws, now)) return;
    if (!display.active && !enter_screen()) return;
    refresh_grid_shown(display.redraws, now);
    ++display.draws;

    winsize size{};
    int cols = 80, rows = 24;
    if (::ioctl(display.real_out, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        cols = size.ws_col;
        rows = size.ws_row;
    }
    if (cols != display.cols || rows != display.rows || !display.drawn_once) {
        display.cols = cols;
        display.rows = rows;
        display.shown.assign(static_cast<size_t>(cols) * rows, Cell{' ', 0, 0});
        write_text(display.real_out, "\x1b[0m\x1b[2J");
        display.drawn_once = false;
    }
    display.next.assign(static_cast<size_t>(cols) * rows, Cell{' ', 0, 0});
    if (text.columns > 0 && text.columns <= cols && text.rows <= rows)
        text_cells(text, (cols - text.columns) / 2, (rows - text.rows) / 2);
    else
        half_block_cells(pixels, width, height);
    emit_changes();
}

uint64_t terminal_display_draws() { return display.draws; }

void terminal_display_close() {
    if (display.active) std::fflush(stdout);
    leave_screen();
}
