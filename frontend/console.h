// The interactive console: setting up the machine and enciphering text by typed commands.
#pragma once
#include "zelvok/machine.h"

namespace zelvok {
// Prints the banner, the setting and the prompt, then carries out one command line at a time
// on m until "quit" or the end of standard input.
void run_console(machine& m);
}  // namespace zelvok
