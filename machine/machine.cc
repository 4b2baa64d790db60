#include "machine/machine.h"

#include <cstdio>
#include <cstdlib>

namespace zelvok {
// One row per entry, in catalogue order: the index is what machine::slot holds.
// clang-format off
std::array<rotor_spec, 12> rotor_catalogue = {{
    // name    wiring                        notches
    {"I",      "EKMFLGDQVZNTOWYHXUSPAIBRCJ", "Q"},
    {"II",     "AJDKSIRUXBLHWTMCQGZNPYFVOE", "E"},
    {"III",    "BDFHJLCPRTXVZNYEIWGAKMUSQO", "V"},
    {"IV",     "ESOVPZJAYQUIRHXLNFTGKDCMWB", "J"},
    {"V",      "VZBRGITYUPSDNHLXAWMJQOFECK", "Z"},
    {"VI",     "JPGVOUMFYQBENHZRDKASXLICTW", "ZM"},
    {"VII",    "NZJHGRCXMYSWBOUFAIVLPEKQDT", "ZM"},
    {"VIII",   "FKQHTLXOCBJSPDZRAMEWNIUYGV", "ZM"},
    {"Beta",   "LEYJVCNIXWPBQMDRTAKZGFUHOS", ""},
    {"Gamma",  "FSOKANUERHMBTIYCWLQPZXVGJD", ""},
    {"b",      "ENKQAUYWJICOPBLMDXZVFTHRGS", ""},
    {"c",      "RDOBJNTKVEHMLFCWZAXGYIPSUQ", ""},
}};
// clang-format on
machine machine_state = {{10, 8, 0, 1, 2}, {}, {}};  // b Beta I II III; plugboard set at start
int debug_on = 0;

namespace {
// 1 when every letter index occurs exactly once in the table.
int is_permutation(const letter_table& table)
{
    std::array<bool, 26> seen{};
    for (std::uint8_t v : table) {
        if (v >= seen.size() || seen[v])
            return 0;
        seen[v] = true;
    }
    return 1;
}

[[noreturn]] void fatal_bad_rotor(std::string_view name)
{
    std::fprintf(stderr, "fatal: bad rotor %.*s\n", static_cast<int>(name.size()), name.data());
    std::exit(1);
}
}  // namespace

void build_wiring_tables()
{
    for (rotor_spec& wheel : rotor_catalogue) {
        if (wheel.wiring.size() != wheel.forward.size())
            fatal_bad_rotor(wheel.name);
        for (std::size_t k = 0; k < wheel.forward.size(); ++k) {
            // A letter outside A..Z must fail here, before it is used as an index.
            int v = wheel.wiring[k] - 'A';
            if (v < 0 || v >= 26)
                fatal_bad_rotor(wheel.name);
            wheel.forward[k] = static_cast<std::uint8_t>(v);
            wheel.inverse[v] = static_cast<std::uint8_t>(k);
        }
        if (!is_permutation(wheel.forward) || !is_permutation(wheel.inverse))
            fatal_bad_rotor(wheel.name);
    }
}

void reset_plugboard()
{
    for (std::size_t i = 0; i < machine_state.plugboard.size(); ++i)
        machine_state.plugboard[i] = static_cast<std::uint8_t>(i);
    if (!plugboard_is_valid())
        fatal_bad_plugboard();
}

int plugboard_is_valid()
{
    const letter_table& board = machine_state.plugboard;
    if (!is_permutation(board))
        return 0;
    for (std::size_t i = 0; i < board.size(); ++i)
        if (board[board[i]] != i)
            return 0;
    return 1;
}

void fatal_bad_plugboard()
{
    std::fputs("fatal: bad plugboard\n", stderr);
    std::exit(1);
}
}  // namespace zelvok
