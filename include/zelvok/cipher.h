// The key press: rotor stepping and the path of one letter through the machine.
#pragma once
#include "zelvok/machine.h"

#include <array>

namespace zelvok {
// True when the wheel in the slot shows one of its notch letters in its window.
constexpr bool at_notch(const machine& m, int slot, const std::array<std::uint8_t, 5>& position)
{
    return (wheel_in(m, slot).notch_bits >> position[static_cast<std::size_t>(slot)] & 1u) != 0;
}

// Moves the windows as one key press moves them, for the wheels installed in m.
constexpr void step_rotors(const machine& m, std::array<std::uint8_t, 5>& position)
{
    // All notches are read before anything moves: a middle rotor that stepped onto its own
    // notch last time steps again now, with the left rotor.
    bool left = at_notch(m, 3, position);
    bool middle = at_notch(m, 4, position) || left;
    if (left)
        position[2] = static_cast<std::uint8_t>((position[2] + 1) % 26);
    if (middle)
        position[3] = static_cast<std::uint8_t>((position[3] + 1) % 26);
    position[4] = static_cast<std::uint8_t>((position[4] + 1) % 26);
}

// A wheel at a window position works in the machine's fixed frame: the signal enters at the
// contact that the window turns under it, less the ring setting, and leaves from the contact it
// is wired to, turned back. Every sum lies in 1..76, so the unsigned remainder is exact.
constexpr unsigned entry_contact(int ring, int position, int signal)
{
    return static_cast<unsigned>(signal + position - ring + 26) % 26u;
}
constexpr int exit_signal(int ring, int position, int wired)
{
    return static_cast<int>(static_cast<unsigned>(wired + ring - position + 26) % 26u);
}
// The signal through a wheel, right to left (forward) or back (inverse).
constexpr int through_slot(int ring, int position, const letter_table& wiring, int signal)
{
    return exit_signal(ring, position, wiring[entry_contact(ring, position, signal)]);
}

// What the wheels alone do at the given windows, the plugboard left out: entry i is the letter
// that a signal entering the right rotor as letter i comes back as. It is a pairing of the 26
// letters with no letter on itself, as the reflector's.
constexpr letter_table scrambler(const machine& m, const std::array<std::uint8_t, 5>& position)
{
    constexpr std::array<int, 9> stages = {4, 3, 2, 1, 0, 1, 2, 3, 4};
    letter_table out{};
    for (std::size_t x = 0; x < out.size(); ++x) {
        int signal = static_cast<int>(x);
        for (std::size_t i = 0; i < stages.size(); ++i) {
            auto slot = static_cast<std::size_t>(stages[i]);
            const rotor_spec& wheel = rotor_catalogue[m.slot[slot]];
            signal = through_slot(m.ring[slot], position[slot],
                                  i < 5 ? wheel.forward : wheel.inverse, signal);
        }
        out[x] = static_cast<std::uint8_t>(signal);
    }
    return out;
}

// A letter's path as the trace shows it: "(", the letter and its plugboard partner, the
// contact pair of each of the nine stages (right, middle, left, greek, reflector and back),
// the plugboard pair on the way out, ")".
using letter_trace = std::array<char, 24>;

// Steps the rotors and returns the enciphered letter in its own case for an ASCII letter; any
// other value, negative ones included, comes back as it is and moves nothing. When trace is
// given, a letter's path is written to it (left as it was for any other value).
[[nodiscard]] int encipher_char(machine& m, int c, letter_trace* trace = nullptr);
}  // namespace zelvok
