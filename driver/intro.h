// The intro's entry: options, start-up, the show until Escape, shut-down.
#pragma once

// The music module, in the current directory (the archive is intro_archive_name).
constexpr const char* intro_module_name = "zorbalux.xm";

// Returns the exit status (0 after a normal run, 1 after the help block);
// fatal errors end the process through the framework's exit.
int intro_main(int argc, char** argv);
