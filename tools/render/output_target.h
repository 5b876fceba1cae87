// What an output name of the capture leads to. Symbolic links are followed to
// the name they finally point at, so a link stays a link and its target is
// written as a regular file would be. A regular file, or a name not taken
// yet, is written whole under a temporary name and renamed into place; a
// device or a named pipe is written into as it stands, never replaced; a
// directory (or anything else) is refused.
#pragma once
#include <cstdint>
#include <string>

enum class OutputKind : uint8_t {
    file,     // made or replaced whole once complete
    stream,   // a device or named pipe: written into directly
};

struct OutputTarget {
    std::string name;   // as given, for messages
    std::string path;   // the name after the links
    OutputKind kind = OutputKind::file;
};

// name should be absolute (a link's relative contents are taken against the
// link's own directory).
bool resolve_output_target(const std::string& name, OutputTarget* target, std::string* error);
