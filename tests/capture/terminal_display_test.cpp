// The terminal display on a pseudo-terminal: the 80 x 50 colour text screen
// is written as its own characters in their colours on the alternate
// screen, changed cells only on the next refresh, and closing restores the
// normal screen and cursor and prints what the program wrote meanwhile.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/bios_video.h"
#include "host/terminal_display.h"
#include "machine/machine.h"
#include "machine/memory.h"
#include "machine/scanout.h"

namespace {

std::string drain(int master) {
    std::string out;
    char buffer[65536];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) break;
        ssize_t n = read(master, buffer, sizeof buffer);
        if (n <= 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    return out;
}

}  // namespace

TEST(TerminalDisplay, ShowsTheTextCellsAsCharactersAndRestoresTheTerminal) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    winsize size{};
    size.ws_col = 100;
    size.ws_row = 60;
    ASSERT_EQ(ioctl(slave, TIOCSWINSZ, &size), 0);

    // The 80 x 50 colour text mode with a few cells: full block yellow on
    // blue, light shade white on black, and a smiley (code 1).
    video_hardware_attach();
    video_bios(0x1202, 0x30);
    video_bios(0x0003);
    video_bios(0x1112, 0x00);
    uint8_t* text = dos_pointer(text_memory_address);
    ASSERT_NE(text, nullptr);
    text[0] = 0xDB, text[1] = 0x1E;
    text[2] = 0xB0, text[3] = 0x0F;
    text[2 * (49 * 80 + 79)] = 0x01, text[2 * (49 * 80 + 79) + 1] = 0x4F;

    std::fflush(stdout);
    const int saved = dup(1);
    dup2(slave, 1);
    ScanoutPicture picture;
    scanout_picture(picture);
    terminal_display_show(picture.pixels.data(), picture.width, picture.height);
    std::printf("written while the picture is up\n");
    std::fflush(stdout);
    std::string first = drain(master);

    // Only the changed cell goes out at the next refresh.
    usleep(60000);
    text[0] = 'A';
    terminal_display_show(picture.pixels.data(), picture.width, picture.height);
    std::string second = drain(master);

    terminal_display_close();
    std::fflush(stdout);
    std::string last = drain(master);
    dup2(saved, 1);
    close(saved);
    close(slave);
    close(master);

    EXPECT_EQ(first.rfind("\x1b[?1049h\x1b[?25l", 0), 0u) << "starts on the alternate screen, cursor hidden";
    // 80 x 50 centred in 100 x 60: the first cell at row 6, column 11.
    EXPECT_NE(first.find("\x1b[6;1H          \x1b[38;2;255;255;85m\x1b[48;2;0;0;170m\u2588"
                         "\x1b[38;2;255;255;255m\x1b[48;2;0;0;0m\u2591"),
              std::string::npos);
    EXPECT_NE(first.find("\x1b[38;2;255;255;255m\x1b[48;2;170;0;0m\u263A"), std::string::npos);
    EXPECT_EQ(first.find("written while"), std::string::npos) << "console output waits for the normal screen";

    EXPECT_NE(second.find("\x1b[6;11H"), std::string::npos);
    EXPECT_NE(second.find("A"), std::string::npos);
    EXPECT_LT(second.size(), 80u) << "only the changed cell is sent";

    const size_t restore = last.find("\x1b[0m\x1b[?25h\x1b[?1049l");
    ASSERT_NE(restore, std::string::npos);
    EXPECT_NE(last.find("written while the picture is up", restore), std::string::npos);
}
