// Runs the intro's main program inside a test process, as a user starts it
// with no arguments, with its standard output held back in a temporary file.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/intro.h"

struct IntroRun {
    int status = -1;
    std::string out;   // what the intro printed
};

inline IntroRun run_intro_quietly() {
    IntroRun run;
    std::fflush(stdout);
    FILE* held = std::tmpfile();
    if (held == nullptr) {
        ADD_FAILURE() << "no temporary file for the intro's output";
        return run;
    }
    int saved = dup(1);
    dup2(fileno(held), 1);
    char arg0[] = "zorbalux";
    char* argv[] = {arg0, nullptr};
    run.status = intro_main(1, argv);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::rewind(held);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fileno(held), buffer, sizeof buffer)) > 0) run.out.append(buffer, static_cast<size_t>(n));
    std::fclose(held);
    return run;
}
