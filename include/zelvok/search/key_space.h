// What is known of a key, read from the search's options: each part of it a set of the values
// it may take, one value when it is known, every value when it is not.
#pragma once
#include "zelvok/machine.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvok::search {
// Bit v of a wheel set: catalogue index v may stand there.
constexpr std::uint32_t wheel_set(int first, int last)
{
    return ((2u << last) - 1) & ~((1u << first) - 1);
}
constexpr std::uint32_t every_letter = (1u << 26) - 1;  // rings 01..26 and windows A..Z

// The index of a set's one member, or -1 when it has none or more than one.
[[nodiscard]] constexpr int only(std::uint32_t set)
{
    return set != 0 && (set & (set - 1)) == 0 ? __builtin_ctz(set) : -1;
}

// The parts of a key, slot by slot: bit v of a ring or window set allows ring v (01..26 as
// 0..25) or window v (A..Z) of the greek, left, middle and right rotor; known plug pairs are
// locked, and every other letter may be plugged or not.
struct key_space {
    std::uint32_t reflector = wheel_set(first_reflector, last_reflector);
    std::uint32_t greek = wheel_set(first_greek, last_greek);
    std::array<std::uint32_t, 3> rotors{wheel_set(first_rotor, last_rotor),
                                        wheel_set(first_rotor, last_rotor),
                                        wheel_set(first_rotor, last_rotor)};  // left to right
    std::array<std::uint32_t, 4> rings{every_letter, every_letter, every_letter, every_letter};
    std::array<std::uint32_t, 4> windows{every_letter, every_letter, every_letter, every_letter};
    letter_table plugs = identity_board();
    std::uint32_t locked = 0;  // bit i: letter i's partner is known (itself included)
};

// A wheel order: catalogue indices in the machine's slots (reflector, greek, left, middle,
// right).
using wheel_order = std::array<std::uint8_t, 5>;
// Every wheel order the space allows, reflector outermost and right rotor innermost; the three
// rotors differ.
[[nodiscard]] std::vector<wheel_order> wheel_orders(const key_space& space);

// Why an option's text was refused; word is the part of the text the complaint names.
enum class space_error {
    none,
    reflector_count,
    unknown_reflector,
    greek_count,
    unknown_greek,
    rotor_count,
    unknown_rotor,
    rotor_twice,
    ring_count,
    bad_ring,
    window_count,
    bad_windows,
    bad_plug,
    plug_twice,
};
struct space_result {
    space_error error = space_error::none;
    std::string_view word;
    [[nodiscard]] explicit operator bool() const { return error == space_error::none; }
};

// The complaint that the program prints, without its prefix: "unknown rotor 'IX' (I to
// VIII)". Empty for none.
[[nodiscard]] std::string message(const space_result& result);

// Each reads one option's text into the space, or leaves the space as it was and says what is
// wrong. "?" stands for an unknown part; rings are decimal numbers, leading zeros allowed.
[[nodiscard]] space_result set_reflector(key_space& space, std::string_view text);  // "b"
[[nodiscard]] space_result set_greek(key_space& space, std::string_view text);      // "Beta"
[[nodiscard]] space_result set_rotors(key_space& space, std::string_view text);     // "L M R"
[[nodiscard]] space_result set_rings(key_space& space, std::string_view text);      // "G L M R"
[[nodiscard]] space_result set_windows(key_space& space, std::string_view text);    // "GLMR"
[[nodiscard]] space_result set_plugs(key_space& space, std::string_view text);      // "AB CD"
}  // namespace zelvok::search
