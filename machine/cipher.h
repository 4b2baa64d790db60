// The key press: rotor stepping and the path of one letter through the machine.
#pragma once
#include "machine/machine.h"

namespace zelvok {
// Moves the rotors as one key press moves them, on the given window positions.
void step_rotors(std::array<std::uint8_t, 5>& position);

// The signal through the wheel in the given slot, right to left (forward) or back (inverse),
// in the machine's fixed frame: the window position turns the wheel, the ring turns it back.
constexpr int through_slot(const rotor_spec& wheel, int position, const letter_table& wiring,
                           int signal)
{
    // Every sum lies in 1..76, so the unsigned remainder is exact.
    unsigned contact = static_cast<unsigned>(signal + position - wheel.ring + 26) % 26u;
    return static_cast<int>(static_cast<unsigned>(wiring[contact] + wheel.ring - position + 26) %
                            26u);
}

// Steps the rotors and returns the enciphered letter in its own case for an ASCII letter;
// any other value, negative ones included, comes back as it is and moves nothing. With
// debug_on set, the letter's path is printed first.
[[nodiscard]] int encipher_char(int c);
}  // namespace zelvok
