/*
 * Checks the translation of PC character bytes to UTF-8 and the decision when to apply it. The
 * first tests call pc_to_utf8 directly on byte strings. The last one needs a real standard output,
 * so a forked child runs console_init on a pseudo-terminal or a pipe while the parent collects the
 * bytes that come out.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "machine/console.h"

namespace {

TEST(Console, PcCharactersBecomeUnicode) {
    const std::pair<std::string, std::string> cases[] = {
        {"\xFE Normal exit\n", "\u25A0 Normal exit\n"},
        {"\t\r\n\x01\x7F", "\t\r\n\x01\x7F"},
        {"\x80\x9B\xB0\xC4\xDB\xE1\xF8\xFF", "\u00C7\u00A2\u2591\u2500\u2588\u00DF\u00B0\u00A0"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& [in, out] : cases) {
        // The prefix shows that the result is appended and earlier text survives.
        std::string text = "kept:";
        pc_to_utf8(in.data(), in.size(), &text);
        EXPECT_EQ(text, "kept:" + out);
    }
}

TEST(Console, UpperHalfIsOneCharacterEach) {
    for (int byte = 0x80; byte < 0x100; ++byte) {
        char c = static_cast<char>(byte);
        std::string text;
        pc_to_utf8(&c, 1, &text);
        ASSERT_GE(text.size(), 2u) << byte;
        ASSERT_LE(text.size(), 3u) << byte;
        int continuation = 0;
        // Continuation bytes have the form 10xxxxxx; one fewer of them than bytes in all means a
        // single character.
        for (char t : text) continuation += (static_cast<unsigned char>(t) & 0xC0) == 0x80;
        EXPECT_EQ(continuation, static_cast<int>(text.size()) - 1) << byte;
    }
}

// Runs console_init and prints through stdout in a child whose standard output
// is a pseudo-terminal (or a pipe), with the given locale; returns the bytes.
std::string child_output(bool terminal, const char* locale) {
    int master = -1, slave = -1, pipe_fds[2] = {-1, -1};
    if (terminal) {
        if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return "no pty";
    } else if (pipe(pipe_fds) != 0) {
        return "no pipe";
    }
    // Text still buffered here would be inherited by the child and flushed into its captured
    // output.
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        dup2(terminal ? slave : pipe_fds[1], STDOUT_FILENO);
        // Set in the child only, so the parent keeps its own locale.
        setenv("LC_ALL", locale, 1);
        console_init();
        std::printf("%s\xFE done\n", console_translating() ? "T" : "P");
        // exit flushes stdout; without that the text could be lost.
        std::exit(0);
    }
    int read_fd = terminal ? master : pipe_fds[0];
    // While the parent held the child's end open, the read loop would never see the end of the
    // output.
    close(terminal ? slave : pipe_fds[1]);
    std::string text;
    char buffer[256];
    for (;;) {
        ssize_t n = read(read_fd, buffer, sizeof buffer);
        if (n <= 0) break;   // EIO on the pty once the child has gone
        text.append(buffer, static_cast<size_t>(n));
    }
    close(read_fd);
    waitpid(child, nullptr, 0);
    return text;
}

TEST(Console, OnlyAUtf8TerminalGetsTranslated) {
    // The terminal turns "\n" into "\r\n" on its own.
    EXPECT_EQ(child_output(true, "C.UTF-8"), "T\u25A0 done\r\n");
    EXPECT_EQ(child_output(true, "C"), "P\xFE done\r\n");
    EXPECT_EQ(child_output(false, "C.UTF-8"), "P\xFE done\n");
}

}  // namespace
