// The command-line manners every tool shares: --help and --version answer on
// standard output with status 0; a usage error is one line naming what was
// wrong plus a pointer to --help, status 2; a failure is one line, status 1.
#pragma once
#include <string>

constexpr int tool_status_failure = 1;
constexpr int tool_status_usage = 2;

// "TOOL (zorbalux) VERSION".
std::string tool_version_line(const char* tool);

// True when arg is --help, -h or --version; the help text or the version line
// has then been printed on standard output.
bool tool_info_option(const char* tool, const std::string& arg, const char* help_text);

// "TOOL: MESSAGE" and "Try 'TOOL --help' for more information." on standard
// error; returns tool_status_usage.
int tool_usage_error(const char* tool, const std::string& message);

// "TOOL: MESSAGE" on standard error; returns tool_status_failure.
int tool_failure(const char* tool, const std::string& message);
