/*
 * Gives the tools common replies; the error functions return the exit status, so a caller can
 * return their result directly.
 */
#include "tools/lib/tool_cli.h"

#include <cstdio>

#ifndef ZL_VERSION
#error "ZL_VERSION is set by the build from the project's version"
#endif

// ZL_VERSION must be a string literal, since it is joined to the one before it.
std::string tool_version_line(const char* tool) { return std::string(tool) + " (zorbalux) " ZL_VERSION; }

bool tool_info_option(const char* tool, const std::string& arg, const char* help_text) {
    if (arg == "--help" || arg == "-h") {
        std::fputs(help_text, stdout);
        return true;
    }
    if (arg == "--version") {
        std::printf("%s\n", tool_version_line(tool).c_str());
        return true;
    }
    return false;
}

int tool_usage_error(const char* tool, const std::string& message) {
    // Flushing first keeps earlier output ahead of the message when both streams share a
    // destination.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", tool, message.c_str(), tool);
    return tool_status_usage;
}

int tool_failure(const char* tool, const std::string& message) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return tool_status_failure;
}
