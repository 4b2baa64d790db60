// The settings operations on any line of words: a rejected line leaves the whole machine as
// it was, the plugboard stays a set of pairs, and an accepted setting, formatted and parsed
// again, formats the same.
#include "zelvok/settings.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zelvok;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    setting_result (*const operations[])(machine&, word_source&) = {
        set_rotors, set_rings, set_bases, set_plugs, unplug_signals};
    // The first byte picks the operation, or 5 for a whole key; the rest is the line.
    int choice = data[0] % 6;
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

    // A non-default start, so that a half-done change would show.
    std::optional<machine> start = parse("c Gamma IV V VI 2 3 4 5 BCDE AB CD");
    if (!start)
        std::abort();
    machine m = *start;
    word_source words(line);
    setting_result result = choice < 5 ? operations[choice](m, words) : apply_key(m, line);
    if (result != setting_result::applied) {
        if (m != *start || *message(result) == '\0')
            std::abort();
        return 0;
    }
    if (!plugboard_is_valid(m.plugboard))
        std::abort();
    const std::string printed = format(m);
    std::optional<machine> again = parse(printed);
    if (!again || format(*again) != printed)
        std::abort();
    // The line carries every field of the setting.
    if (*again != m)
        std::abort();
    return 0;
}
