// The framework's general option parser (the intro does not call it).
#pragma once

// -p player, -c sound set-up, -v volume, -x/-y resolution, -m display mode.
// Returns 0 without arguments, 1 once they are applied; anything else prints
// the help block and ends the program.
int framework_options(int argc, char** argv);
