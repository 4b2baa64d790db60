// The settings operations on any line of words: a rejected line leaves the whole machine as
// it was, and an accepted setting, printed and read back on a fresh machine, prints the same.
#include "fuzz/fuzz_machine.h"
#include "machine/settings.h"
#include "machine/tokens.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

using namespace zelvok;

namespace {
// What print_config writes, caught in memory.
std::string config_line()
{
    char buffer[256];
    std::fflush(stdout);
    std::FILE* saved = stdout;
    std::FILE* memory = fmemopen(buffer, sizeof buffer, "w");
    stdout = memory;
    print_config();
    std::fclose(memory);
    stdout = saved;
    return buffer;
}

bool same_machine(const machine& a, const std::array<std::uint8_t, 12>& rings_a)
{
    for (std::size_t i = 0; i < rotor_catalogue.size(); ++i)
        if (rotor_catalogue[i].ring != rings_a[i])
            return false;
    return std::memcmp(&a, &machine_state, sizeof a) == 0;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    std::freopen("/dev/null", "w", stdout);  // the complaints are not wanted on screen
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    reset_machine();
    if (size < 1)
        return 0;
    int (*const operations[])() = {set_rotors, set_rings, set_bases, set_plugs, unplug_signals};
    // The first byte picks the operation, or 5 for a whole key; the rest is the line.
    int choice = data[0] % 6;
    std::string line = "word " + std::string(reinterpret_cast<const char*>(data + 1), size - 1);
    if (choice == 5)
        line.resize(std::min<std::size_t>(line.size(), 255));

    // A non-default start, so that a half-done change would show.
    token_cursor.start("key c Gamma IV V VI 2 3 4 5 BCDE AB CD");
    if (!set_rotors() || !set_rings() || !set_bases() || !set_plugs())
        std::abort();
    const machine before = machine_state;
    std::array<std::uint8_t, 12> rings;
    for (std::size_t i = 0; i < rings.size(); ++i)
        rings[i] = rotor_catalogue[i].ring;

    token_cursor.start(line);
    int ok = 1;
    if (choice < 5) {
        ok = operations[choice]();
    } else {
        ok = set_rotors() && set_rings() && set_bases() && set_plugs();
        if (!ok)
            return 0;  // a key may fail half way: the program then ends
    }
    if (!ok) {
        if (!same_machine(before, rings))
            std::abort();
        return 0;
    }
    const std::string printed = config_line();
    reset_machine();
    const std::string key = "key " + printed;
    token_cursor.start(key);
    if (!set_rotors() || !set_rings() || !set_bases() || !set_plugs())
        std::abort();
    if (config_line() != printed)
        std::abort();
    return 0;
}
