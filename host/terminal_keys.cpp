// Keys from the controlling terminal when there is no window: the terminal
// goes into non-canonical, no-echo mode and is put back on every way out
// (normal close, exit, and fatal signals).
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/host_internal.h"
#include "host/scan_codes.h"

namespace {

// Most terminals send nothing for the Pause key; Ctrl+S (the terminal's own
// "stop output") stands in for it, and terminals that report every key
// (CSI 57362 u) send it as such. Either is the host's, never the program's.
constexpr uint8_t pause_control_byte = 0x13;
constexpr int pause_key_number = 57362;

int tty_fd = -1;
bool raw_active = false;
termios saved_mode;
bool handlers_installed = false;

constexpr int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                 SIGSEGV, SIGBUS, SIGFPE, SIGILL};

void restore_mode() {
    if (raw_active && tty_fd >= 0) {
        tcsetattr(tty_fd, TCSANOW, &saved_mode);
        raw_active = false;
    }
}

void on_fatal_signal(int sig) {
    // Only async-signal-safe calls here: tcsetattr, signal, raise.
    if (raw_active && tty_fd >= 0) tcsetattr(tty_fd, TCSANOW, &saved_mode);
    raw_active = false;
    signal(sig, SIG_DFL);
    raise(sig);
}

void install_handlers() {
    if (handlers_installed) return;
    handlers_installed = true;
    std::atexit(restore_mode);
    for (int sig : fatal_signals) {
        struct sigaction old{};
        sigaction(sig, nullptr, &old);
        if (old.sa_handler == SIG_IGN) continue;   // keep what the parent chose
        struct sigaction act{};
        act.sa_handler = on_fatal_signal;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESETHAND;
        sigaction(sig, &act, nullptr);
    }
}

bool enter_raw() {
    if (tty_fd < 0) return false;
    termios mode = saved_mode;
    mode.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    mode.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL));
    mode.c_cc[VMIN] = 0;
    mode.c_cc[VTIME] = 0;
    if (tcsetattr(tty_fd, TCSANOW, &mode) != 0) return false;
    raw_active = true;
    return true;
}

// A key press from the terminal: make now, break with the next event.
void queue_press(uint16_t code, bool shift) {
    uint8_t make[4];
    uint8_t brk[4];
    int m = 0;
    int b = 0;
    if (shift) make[m++] = 0x2A;
    if (code & 0xFF00) make[m++] = 0xE0, brk[b++] = 0xE0;
    make[m++] = static_cast<uint8_t>(code & 0x7F);
    brk[b++] = static_cast<uint8_t>((code & 0x7F) | 0x80);
    if (shift) brk[b++] = 0xAA;
    host_queue_key_event(make, m);
    host_queue_key_event(brk, b);
}

uint16_t code_of_tilde_sequence(int n) {
    switch (n) {
    case 1: case 7: return 0xE047;   // Home
    case 2: return 0xE052;           // Insert
    case 3: return 0xE053;           // Delete
    case 4: case 8: return 0xE04F;   // End
    case 5: return 0xE049;           // Page Up
    case 6: return 0xE051;           // Page Down
    case 11: return 0x3B; case 12: return 0x3C; case 13: return 0x3D;
    case 14: return 0x3E; case 15: return 0x3F;
    case 17: return 0x40; case 18: return 0x41; case 19: return 0x42;
    case 20: return 0x43; case 21: return 0x44;
    case 23: return 0x57; case 24: return 0x58;
    default: return 0;
    }
}

uint16_t code_of_final_letter(char c) {
    switch (c) {
    case 'A': return 0xE048;
    case 'B': return 0xE050;
    case 'C': return 0xE04D;
    case 'D': return 0xE04B;
    case 'H': return 0xE047;
    case 'F': return 0xE04F;
    case 'P': return 0x3B;
    case 'Q': return 0x3C;
    case 'R': return 0x3D;
    case 'S': return 0x3E;
    default: return 0;
    }
}

// Parses one read's worth of bytes into key presses.
void parse_input(const uint8_t* in, int n) {
    int i = 0;
    while (i < n) {
        uint8_t c = in[i++];
        if (c == 0x1B && i < n && (in[i] == '[' || in[i] == 'O')) {
            ++i;
            int number = 0;
            while (i < n && ((in[i] >= '0' && in[i] <= '9') || in[i] == ';')) {
                if (in[i] != ';') number = number * 10 + (in[i] - '0');
                else number = 0;   // modifiers after ';' are not kept
                ++i;
            }
            if (i >= n) break;
            char final = static_cast<char>(in[i++]);
            if (final == 'u' && number == pause_key_number) {   // the Pause key, where the terminal tells it
                host_pause_toggle();
                continue;
            }
            uint16_t code = final == '~' ? code_of_tilde_sequence(number) : code_of_final_letter(final);
            if (code) queue_press(code, false);
            continue;
        }
        if (c == 0x1B && i < n) continue;   // Alt+key: the key follows
        if (c == pause_control_byte) {
            host_pause_toggle();
            continue;
        }
        bool shift = false;
        uint16_t code = set1_code_of_terminal_char(c, &shift);
        if (code) queue_press(code, shift);
    }
}

}  // namespace

bool terminal_keys_open() {
    if (tty_fd >= 0) return true;
    int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    if (!isatty(fd) || tcgetattr(fd, &saved_mode) != 0) {
        close(fd);
        return false;
    }
    tty_fd = fd;
    install_handlers();
    if (!enter_raw()) {
        close(tty_fd);
        tty_fd = -1;
        return false;
    }
    return true;
}

void terminal_keys_close() {
    restore_mode();
    if (tty_fd >= 0) close(tty_fd);
    tty_fd = -1;
}

void terminal_keys_pump() {
    if (tty_fd < 0 || !raw_active) return;
    uint8_t buffer[256];
    for (;;) {
        ssize_t n = read(tty_fd, buffer, sizeof buffer);
        if (n <= 0) break;
        parse_input(buffer, static_cast<int>(n));
    }
}

void terminal_keys_suspend() { restore_mode(); }

void terminal_keys_resume() {
    if (tty_fd >= 0 && !raw_active) enter_raw();
}
