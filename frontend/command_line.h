// Reading the command line: options, an initial key and the operands.
#pragma once
#include "frontend/options.h"
#include "frontend/streams.h"
#include "zelvok/machine.h"

namespace zelvok {
extern const option_spec option_table[];

// Acts on each option in the order written, a key on m, then takes the operands. Returns
// only when a mode is to run: help, version and licence end the program with status 0, every
// error with status 1.
run_request parse_command_line(int argc, char** argv, machine& m);
}  // namespace zelvok
