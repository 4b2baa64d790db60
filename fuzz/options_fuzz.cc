// The option scanner on any argument vector: the input, split at NUL bytes, is the vector.
#include "frontend/command_line.h"
#include "frontend/options.h"
#include "fuzz/arguments.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace zelvok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args = fuzzing::split_arguments("zelvok", data, size);
    const std::vector<std::string> original = args;
    std::vector<char*> argv = fuzzing::argv_of(args);
    const int argc = static_cast<int>(args.size());

    option_scanner scan;
    scanner_init(scan, argc, argv.data(), option_table);
    for (int previous = 1;;) {
        int r = scanner_next(scan);
        if (scan.next_index < previous || scan.next_index > argc)
            std::abort();  // moved back, or past the end of the vector
        previous = scan.next_index;
        if (r == -1)
            return 0;
        if (r == '?' || r == ':' || r == ';') {
            // The text is "-X" for a short option, else "--" and a name, as written, and it
            // is always a view into the vector or into the record.
            std::string text(scan.text);
            if (text.size() < 2 || text[0] != '-')
                std::abort();
            if (r == ';' && text != "--help" && text != "--version" && text != "--license" &&
                text != "--filter")
                std::abort();
            if (r == ':' && text != "-k" && text != "--key")
                std::abort();
            return 0;
        }
        bool known = false;
        for (const option_spec* o = option_table; o->name != nullptr; ++o)
            known = known || o->val == r;
        if (!known)
            std::abort();
        if (r == 'k') {
            // The argument lies inside one element of the vector.
            bool inside = false;
            for (int i = 0; i < argc; ++i) {
                const char* begin = argv[i];
                const char* end = begin + original[i].size();  // "=" may now be a NUL
                inside = inside ||
                         (scan.text.data() >= begin && scan.text.data() + scan.text.size() <= end);
            }
            if (!inside)
                std::abort();
        }
    }
}
