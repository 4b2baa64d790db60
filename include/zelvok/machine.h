// The wheel catalogue and the machine's setting, as values fixed at compile time.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace zelvok {
using letter_table = std::array<std::uint8_t, 26>;  // letter indices, 0..25 for A..Z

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

struct rotor_spec {
    std::string_view name;         // as typed and printed: "I", "Beta", "b"
    std::string_view wiring;       // 26 capitals: contact k is wired to wiring[k]
    std::string_view notches;      // window letters at which the left neighbour turns over
    letter_table forward{};        // contact k to wiring[k], as letter indices
    letter_table inverse{};        // the way back
    std::uint32_t notch_bits = 0;  // bit w: the left neighbour turns over at window w
};

namespace detail {
// A catalogue entry with its tables derived. A wiring that is not 26 capitals leaves the
// tables short of a permutation, which the catalogue's static_assert then rejects.
constexpr rotor_spec make_rotor(std::string_view name, std::string_view wiring,
                                std::string_view notches)
{
    rotor_spec wheel{name, wiring, notches};
    for (std::size_t k = 0; k < wheel.forward.size() && k < wiring.size(); ++k) {
        int v = letter_index(wiring[k]);
        if (v < 0 || wiring[k] > 'Z')
            continue;
        wheel.forward[k] = static_cast<std::uint8_t>(v);
        wheel.inverse[static_cast<std::size_t>(v)] = static_cast<std::uint8_t>(k);
    }
    for (char n : notches)
        if (letter_index(n) >= 0)
            wheel.notch_bits |= 1u << letter_index(n);
    return wheel;
}

constexpr bool is_permutation(const letter_table& table)
{
    std::array<bool, 26> seen{};
    for (std::uint8_t v : table) {
        if (v >= seen.size() || seen[v])
            return false;
        seen[v] = true;
    }
    return true;
}
}  // namespace detail

// One row per entry, in catalogue order: the index is what machine::slot holds.
// clang-format off
inline constexpr std::array<rotor_spec, 12> rotor_catalogue = {{
    //                 name     wiring                        notches
    detail::make_rotor("I",     "EKMFLGDQVZNTOWYHXUSPAIBRCJ", "Q"),
    detail::make_rotor("II",    "AJDKSIRUXBLHWTMCQGZNPYFVOE", "E"),
    detail::make_rotor("III",   "BDFHJLCPRTXVZNYEIWGAKMUSQO", "V"),
    detail::make_rotor("IV",    "ESOVPZJAYQUIRHXLNFTGKDCMWB", "J"),
    detail::make_rotor("V",     "VZBRGITYUPSDNHLXAWMJQOFECK", "Z"),
    detail::make_rotor("VI",    "JPGVOUMFYQBENHZRDKASXLICTW", "ZM"),
    detail::make_rotor("VII",   "NZJHGRCXMYSWBOUFAIVLPEKQDT", "ZM"),
    detail::make_rotor("VIII",  "FKQHTLXOCBJSPDZRAMEWNIUYGV", "ZM"),
    detail::make_rotor("Beta",  "LEYJVCNIXWPBQMDRTAKZGFUHOS", ""),
    detail::make_rotor("Gamma", "FSOKANUERHMBTIYCWLQPZXVGJD", ""),
    detail::make_rotor("b",     "ENKQAUYWJICOPBLMDXZVFTHRGS", ""),
    detail::make_rotor("c",     "RDOBJNTKVEHMLFCWZAXGYIPSUQ", ""),
}};
// clang-format on

// Catalogue index ranges: which wheels may stand in which slots.
constexpr int first_rotor = 0, last_rotor = 7;            // slots 2 to 4
constexpr int first_greek = 8, last_greek = 9;            // slot 1
constexpr int first_reflector = 10, last_reflector = 11;  // slot 0

namespace detail {
constexpr bool catalogue_is_sound()
{
    for (const rotor_spec& wheel : rotor_catalogue) {
        if (wheel.wiring.size() != wheel.forward.size() || !is_permutation(wheel.forward) ||
            !is_permutation(wheel.inverse))
            return false;
        for (std::size_t k = 0; k < wheel.forward.size(); ++k)
            if (wheel.inverse[wheel.forward[k]] != k)
                return false;
    }
    // A reflector pairs letters: it is its own inverse and leaves no letter on itself.
    for (int r = first_reflector; r <= last_reflector; ++r)
        for (std::size_t k = 0; k < 26; ++k) {
            const rotor_spec& wheel = rotor_catalogue[static_cast<std::size_t>(r)];
            if (wheel.forward[k] == k || wheel.forward[wheel.forward[k]] != k)
                return false;
        }
    return true;
}
}  // namespace detail
static_assert(detail::catalogue_is_sound(), "every wiring must be a permutation of A..Z");

// Every letter wired to itself.
constexpr letter_table identity_board()
{
    letter_table board{};
    for (std::size_t i = 0; i < board.size(); ++i)
        board[i] = static_cast<std::uint8_t>(i);
    return board;
}

// A complete setting. Slot 0 holds the reflector, 1 the greek rotor, 2 to 4 the left, middle
// and right rotors; ring and position hold 0..25 (shown as 01..26 and A..Z), and slot 0's ring
// and position stay 0. Copying a machine copies a setting.
struct machine {
    std::array<std::uint8_t, 5> slot;
    std::array<std::uint8_t, 5> ring;
    std::array<std::uint8_t, 5> position;  // the letter in each window
    letter_table plugboard;                // plugboard[i] == i: i is unplugged

    friend constexpr bool operator==(const machine&, const machine&) = default;
};

// b Beta I II III 01 01 01 01 AAAA, nothing plugged.
inline constexpr machine start_machine = {{10, 8, 0, 1, 2}, {}, {}, identity_board()};

// True when the plugboard is a permutation that is its own inverse.
[[nodiscard]] constexpr bool plugboard_is_valid(const letter_table& board)
{
    if (!detail::is_permutation(board))
        return false;
    for (std::size_t i = 0; i < board.size(); ++i)
        if (board[board[i]] != i)
            return false;
    return true;
}

// The catalogue entry standing in a slot.
constexpr const rotor_spec& wheel_in(const machine& m, int slot)
{
    return rotor_catalogue[m.slot[static_cast<std::size_t>(slot)]];
}
}  // namespace zelvok
