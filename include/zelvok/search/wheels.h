// The machine's wheels as a search takes them apart: the windows key press by key press, and
// the wheels' pairing at given offsets. Both come from the machine's own rules (step_rotors,
// through_slot), so that a rule of the machine stands in one place.
#pragma once
#include "zelvok/cipher.h"
#include "zelvok/machine.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zelvok::search {
// v modulo 26, in 0..25 for any v.
[[nodiscard]] constexpr int mod26(int v) { return ((v % 26) + 26) % 26; }

// Key presses from the windows in position, for the wheels in slots: each(press, position,
// middle_moved, left_moved) after each press, with the windows that press shows.
template <typename Each>
constexpr void walk_windows(const std::array<std::uint8_t, 5>& slots,
                            std::array<std::uint8_t, 5> position, std::size_t presses, Each&& each)
{
    machine wheels = start_machine;
    wheels.slot = slots;
    for (std::size_t press = 0; press < presses; ++press) {
        auto before = position;
        step_rotors(wheels, position);
        each(press, position, position[3] != before[3], position[2] != before[2]);
    }
}

// A wheel's offset is its window less its ring: only the difference changes a letter, so the
// pairings below take offsets and rings 01.
//
// What happens to a signal between its two passes through the right rotor: from the middle
// rotor's entry through the middle, left and greek rotors, the reflector and back, with the
// greek, left and middle rotors at the given offsets. A pairing, as the reflector's.
[[nodiscard]] letter_table inner_pairing(const std::array<std::uint8_t, 5>& slots, int greek,
                                         int left, int middle);

// The right rotor's two passes at offset `right` around an inner pairing: entry x is the
// letter that a signal entering the right rotor as x comes back as (the scrambler at those
// offsets).
[[nodiscard]] letter_table around_right(const rotor_spec& right_rotor, int right,
                                        const letter_table& inner);

// The right rotor's two passes at each of its 26 offsets, worked out once, for building many
// pairings around one right rotor: around(right, inner, out) writes what
// around_right(right_rotor, right, inner) returns, with table lookups alone.
class right_passes {
public:
    explicit right_passes(const rotor_spec& right_rotor);
    void around(int right, const letter_table& inner, std::span<std::uint8_t, 26> out) const
    {
        const letter_table& in = in_[static_cast<std::size_t>(right)];
        const letter_table& back = back_[static_cast<std::size_t>(right)];
        for (std::size_t x = 0; x < out.size(); ++x)
            out[x] = back[inner[in[x]]];
    }

private:
    std::array<letter_table, 26> in_, back_;  // by offset: a signal's way in, and back out
};
}  // namespace zelvok::search
