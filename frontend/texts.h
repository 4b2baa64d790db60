// The program's fixed texts: version, usage, console help and licence.
#pragma once
#include <array>

namespace zelvok {
extern const char* const version_line;  // "zelvok 1.04"
extern const char* const usage_text;    // one "%s": the program's name as invoked
extern const std::array<const char*, 18> help_text;
extern const std::array<const char*, 18> license_text;

// Prints the rights notice, an empty line and the licence, as -l and the console show it.
void print_license();
}  // namespace zelvok
