// The interactive console: setting up the machine and enciphering text by typed commands.
#pragma once

namespace zelvok {
// Prints the banner, the setting and the prompt, then carries out one command line at a time
// until "quit" or the end of standard input.
void run_console();
}  // namespace zelvok
