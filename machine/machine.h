// The wheel catalogue, the one machine of the run, and the start-up checks guarding them.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace zelvok {
using letter_table = std::array<std::uint8_t, 26>;  // letter indices, 0..25 for A..Z

struct rotor_spec {
    std::string_view name;     // as typed and printed: "I", "Beta", "b"
    std::string_view wiring;   // 26 capitals: contact k is wired to wiring[k]
    std::string_view notches;  // window letters at which the left neighbour turns over
    std::uint8_t ring = 0;     // 0..25, shown as 01..26
    letter_table forward{};    // derived by build_wiring_tables()
    letter_table inverse{};
};

// Catalogue index ranges: which wheels may stand in which slots.
constexpr int first_rotor = 0, last_rotor = 7;            // slots 2 to 4
constexpr int first_greek = 8, last_greek = 9;            // slot 1
constexpr int first_reflector = 10, last_reflector = 11;  // slot 0

// Slot 0 holds the reflector, 1 the greek rotor, 2 to 4 the left, middle and right rotors.
struct machine {
    std::array<std::uint8_t, 5> slot;
    std::array<std::uint8_t, 5> position;  // the letter in each window; position[0] stays 0
    letter_table plugboard;                // plugboard[i] == i: i is unplugged
};

extern std::array<rotor_spec, 12> rotor_catalogue;
extern machine machine_state;
extern int debug_on;  // nonzero: encipher_char prints each letter's path

// Derives forward and inverse of every entry; exits with "fatal: bad rotor NAME" on a bad one.
void build_wiring_tables();
// Wires every letter to itself, then checks the board (fatal if the check fails).
void reset_plugboard();
// 1 when the plugboard is a permutation that is its own inverse, else 0.
[[nodiscard]] int plugboard_is_valid();
// Writes "fatal: bad plugboard" to standard error and exits with status 1.
[[noreturn]] void fatal_bad_plugboard();

// The letter index of an ASCII letter of either case, or -1 for any other character.
constexpr int letter_index(int c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a';
    return -1;
}
static_assert(letter_index('z') == 25 && letter_index('@') == -1 && letter_index(-63) == -1);
}  // namespace zelvok
