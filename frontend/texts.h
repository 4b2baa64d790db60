// The program's fixed texts: version, usage, console banner and help, and licence.
#pragma once
#include <array>

namespace zelvok {
extern const char* const version_line;  // "zelvok" and the version
extern const char* const usage_text;    // one "%s": the program's name as invoked
extern const char* const banner_text;   // the console's first lines, up to its setting
extern const std::array<const char*, 18> help_text;
extern const std::array<const char*, 18> license_text;

// Prints the rights notice, an empty line and the licence, as -l and the console show it.
void print_license();
}  // namespace zelvok
