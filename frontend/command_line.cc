#include "frontend/command_line.h"

#include "frontend/streams.h"
#include "frontend/texts.h"
#include "machine/settings.h"
#include "machine/tokens.h"

#include <algorithm>
#include <cstdio>

namespace zelvok {
const option_spec option_table[] = {
    {"version", 0, 'v'}, {"help", 0, 'h'},   {"license", 0, 'l'},
    {"key", 1, 'k'},     {"filter", 0, 'f'}, {nullptr, 0, 0},
};

namespace {
// A key is a configuration line: rotors, rings, windows and plug pairs, read in that order
// from one line. Longer keys are cut; the settings operations judge whatever is left.
void apply_key(std::string_view key)
{
    char key_line[256];
    int length = std::snprintf(key_line, sizeof key_line, "key %.*s", static_cast<int>(key.size()),
                               key.data());
    if (length < 0)
        end_program(1);
    std::size_t used = std::min(static_cast<std::size_t>(length), sizeof key_line - 1);
    token_cursor.start(std::string_view(key_line, used));
    if (!set_rotors() || !set_rings() || !set_bases() || !set_plugs())
        end_program(1);
}

[[noreturn]] void option_error(const char* format, std::string_view text)
{
    std::fprintf(stderr, format, static_cast<int>(text.size()), text.data());
    end_program(1);
}
}  // namespace

void parse_command_line(int argc, char** argv)
{
    option_scanner scan;
    scanner_init(scan, argc, argv, option_table);
    for (int option; (option = scanner_next(scan)) != -1;) {
        switch (option) {
        case 'h':
            std::printf(usage_text, argv[0]);
            end_program(0);
        case 'v':
            std::puts(version_line);
            end_program(0);
        case 'l':
            print_license();
            end_program(0);
        case 'f':
            run_mode = mode::filter;
            break;
        case 'k':
            apply_key(scan.text);
            break;
        case ':':
            option_error("zelvok: %.*s needs an argument\n", scan.text);
        case ';':
            option_error("zelvok: %.*s does not allow for arguments\n", scan.text);
        default:  // '?'
            option_error("zelvok: unrecognized option %.*s\n", scan.text);
        }
    }
    int first = scan.next_index;
    if (first >= argc)
        return;
    if (first + 1 >= argc) {
        std::fputs("zelvok: unspecified DEST file\n", stderr);
        end_program(1);
    }
    if (run_mode == mode::filter)
        std::fputs("zelvok: warning: --filter option ignored\n", stderr);
    source_path = argv[first];
    dest_path = argv[first + 1];  // any further operands are ignored
    run_mode = mode::files;
}
}  // namespace zelvok
