// zelvok-search's command line on any argument vector (the input split at NUL bytes), and the
// checks of the crib against a short message: a refusal always says why, and an accepted
// command holds only values in range.
#include "fuzz/arguments.h"
#include "search/command_line.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace zelvok;
using namespace zelvok::search;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> args = fuzzing::split_arguments("zelvok-search", data, size);
    std::vector<char*> argv = fuzzing::argv_of(args);

    command c = parse_command_line(static_cast<int>(args.size()), argv.data());
    if (!c.error.empty())
        return 0;
    if (c.language == nullptr || c.top < 1 || c.top > 10000 || c.jobs < 1 || c.jobs > 1024 ||
        c.part < 1 || c.part > c.parts)
        std::abort();
    // Every part of the key allows at least one value, and at most the catalogue's.
    const key_space& s = c.space;
    for (std::uint32_t set : {s.reflector, s.greek, s.rotors[0], s.rotors[1], s.rotors[2]})
        if (set == 0 || set >> 12 != 0)
            std::abort();
    for (std::size_t i = 0; i < s.rings.size(); ++i)
        if (s.rings[i] == 0 || s.windows[i] == 0 || s.rings[i] > every_letter ||
            s.windows[i] > every_letter)
            std::abort();
    if (!zelvok::plugboard_is_valid(s.plugs))
        std::abort();
    checked_request r = check_message(c, letters_of("NCZWVUSXPNYMINHZXMQX"));
    if (r.error.empty() && !r.request.crib.empty()) {
        // An accepted crib lies inside the message, no letter over itself.
        if (r.request.crib.size() > r.request.cipher.size())
            std::abort();
        if (r.request.at != no_offset) {
            auto at = static_cast<std::size_t>(r.request.at);
            if (at + r.request.crib.size() > r.request.cipher.size())
                std::abort();
            for (std::size_t j = 0; j < r.request.crib.size(); ++j)
                if (r.request.crib[j] == r.request.cipher[at + j])
                    std::abort();
        }
    }
    return 0;
}
