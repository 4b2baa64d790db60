#include "frontend/texts.h"

#include <cstdio>

namespace zelvok {
const char* const version_line = "zelvok " ZELVOK_VERSION;

const char* const banner_text =
    "zelvok " ZELVOK_VERSION "\n"
    "\n"
    "This is free software: you are free to change and redistribute it,\n"
    "but there is NO WARRANTY. Type LICENSE to show the details.\n"
    "\n"
    "Type HELP for a list of allowed commands.\n"
    "\n";

const char* const usage_text =
    "Usage: %s [OPTION]... [ SOURCE DEST ]\n"
    "\n"
    "If SOURCE and DEST are specified, encode the SOURCE file into the DEST\n"
    "file. If not, the program will run in interactive mode, unless the option\n"
    "--filter is given, in which case stdin will be encoded to stdout.\n"
    "\n"
    "Options:\n"
    "  -h, --help       Display this help and exit.\n"
    "  -v, --version    Output version information and exit.\n"
    "  -l, --license    Display the license text and exit.\n"
    "  -f, --filter     Encode stdin to stdout.\n"
    "  -k, --key=KEY    Set the initial machine configuration. For example:\n"
    "                   -k \"b Beta II IV I 1 1 1 22 VJNA AT BL\".\n"
    "\n"
    "Report bugs to: <bugs@zelvok.example.org>.\n"
    "Home page: <https://zelvok.example.org/>.\n";

const std::array<const char*, 18> help_text = {
    "rotors (ex. rotors b Beta I II VIII)",
    "           Set the machine rotors. Available rotors:",
    "           b, c, Beta, Gamma, I, II, ... VIII.",
    "rings (ex. rings 1 1 7 26)",
    "           Set the ring setting for the installed rotors.",
    "bases (ex. bases AAXR)",
    "           Set the rotor positions for the installed rotors.",
    "plug (ex. plug AJ PS RT)",
    "           Plug the given signals on the plugboard.",
    "unplug (ex. unplug all) (ex. unplug AFRT)",
    "           Unplug all plugboard signals or the given signals.",
    "in (ex. in HELLO)",
    "           Enter the characters for ciphering.",
    "config     Print the current machine settings.",
    "debug      Toggle debug mode on/off.",
    "help       Show this help.",
    "license    Show the license.",
    "quit       Quit the program.",
};

const std::array<const char*, 18> license_text = {
    "Permission is hereby granted, free of charge, to any person obtaining",
    "a copy of this software and associated documentation files (the",
    "\"Software\"), to deal in the Software without restriction, including",
    "without limitation the rights to use, copy, modify, merge, publish,",
    "distribute, sublicense, and/or sell copies of the Software, and to",
    "permit persons to whom the Software is furnished to do so, subject to",
    "the following conditions:",
    "",
    "The above copyright notice and this permission notice shall be included",
    "in all copies or substantial portions of the Software.",
    "",
    "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND,",
    "EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF",
    "MERCHANTABILITY, FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT.",
    "IN NO EVENT SHALL THE AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY",
    "CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN AN ACTION OF CONTRACT,",
    "TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH THE",
    "SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE.",
};

void print_license()
{
    std::puts("Copyright (c) 2026 The zelvok developers");
    std::putchar('\n');
    for (const char* line : license_text)
        std::puts(line);
}
}  // namespace zelvok
