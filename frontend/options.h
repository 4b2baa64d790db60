// Splitting an argument vector into options, their arguments and the operands.
//
// The scanner never prints and never ends the program: each call returns one result, and for
// an error leaves in the record the text that the caller quotes in its message.
#pragma once
#include <array>
#include <string_view>

namespace zelvok {
struct option_spec {
    const char* name;  // long name without "--"; nullptr ends a table
    int has_arg;       // nonzero: the option requires an argument
    int val;           // what scanner_next returns; when positive, also the short letter
};

struct option_scanner {
    std::string_view long_name;  // a recognised long option's name, as written
    std::string_view text;       // an option's argument, or the text an error reports
    int next_index;              // the element to scan next; after -1, the first operand
    int argc;
    char** argv;  // written to: a long option's "=" is overwritten with a terminator
    const option_spec* options;
    int cluster_pos;                 // 0, or the place of the next short option in a cluster
    std::array<char, 3> short_text;  // "-X": how a short option is reported
};

void scanner_init(option_scanner& scan, int argc, char** argv, const option_spec* options);

// One of: a recognised option's val; '?' an unknown option; ':' an option that lacks its
// argument; ';' a long option without argument written with "="; -1 the options have ended.
[[nodiscard]] int scanner_next(option_scanner& scan);
}  // namespace zelvok
