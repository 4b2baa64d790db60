// Reading the command line: options, an initial key and the operands.
#pragma once
#include "frontend/options.h"

namespace zelvok {
extern const option_spec option_table[];

// Acts on each option in the order written, then takes the operands and sets run_mode and
// the paths. Returns only when a mode is to run: help, version and licence end the program
// with status 0, every error with status 1.
void parse_command_line(int argc, char** argv);
}  // namespace zelvok
