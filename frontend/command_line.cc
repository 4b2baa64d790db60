#include "frontend/command_line.h"

#include "frontend/program.h"
#include "frontend/texts.h"
#include "zelvok/settings.h"

#include <cstdio>

namespace zelvok {
const option_spec option_table[] = {
    {"version", 0, 'v'}, {"help", 0, 'h'},   {"license", 0, 'l'},
    {"key", 1, 'k'},     {"filter", 0, 'f'}, {nullptr, 0, 0},
};

namespace {
// A key is a configuration line, read whole: a refusal prints the setting's own complaint on
// standard output, as the console does, and ends the program.
void read_key(machine& m, std::string_view key)
{
    if (setting_result r = apply_key(m, key); r != setting_result::applied) {
        std::puts(message(r));
        end_program(1);
    }
}

[[noreturn, gnu::format(printf, 1, 0)]] void option_error(const char* format, std::string_view text)
{
    fail(1, format, static_cast<int>(text.size()), text.data());
}
}  // namespace

run_request parse_command_line(int argc, char** argv, machine& m)
{
    run_request request;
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
            request.run = mode::filter;
            break;
        case 'k':
            read_key(m, scan.text);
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
        return request;
    if (first + 1 >= argc)
        fail(1, "zelvok: unspecified DEST file\n");
    if (request.run == mode::filter)
        report("zelvok: warning: --filter option ignored\n");
    request.source_path = argv[first];
    request.dest_path = argv[first + 1];  // any further operands are ignored
    request.run = mode::files;
    return request;
}
}  // namespace zelvok
