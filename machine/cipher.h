// The key press: rotor stepping and the path of one letter through the machine.
#pragma once
#include "machine/machine.h"

namespace zelvok {
// Moves the rotors as one key press moves them, on the given window positions.
void step_rotors(std::array<std::uint8_t, 5>& position);

// A wheel at a window position works in the machine's fixed frame: the signal enters at the
// contact that the window turns under it, less the ring setting, and leaves from the contact it
// is wired to, turned back. Every sum lies in 1..76, so the unsigned remainder is exact.
constexpr unsigned entry_contact(const rotor_spec& wheel, int position, int signal)
{
    return static_cast<unsigned>(signal + position - wheel.ring + 26) % 26u;
}
constexpr int exit_signal(const rotor_spec& wheel, int position, int wired)
{
    return static_cast<int>(static_cast<unsigned>(wired + wheel.ring - position + 26) % 26u);
}
// The signal through a wheel, right to left (forward) or back (inverse).
constexpr int through_slot(const rotor_spec& wheel, int position, const letter_table& wiring,
                           int signal)
{
    return exit_signal(wheel, position, wiring[entry_contact(wheel, position, signal)]);
}

// Steps the rotors and returns the enciphered letter in its own case for an ASCII letter;
// any other value, negative ones included, comes back as it is and moves nothing. With
// debug_on set, the letter's path is printed first.
[[nodiscard]] int encipher_char(int c);
}  // namespace zelvok
