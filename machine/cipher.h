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
    int contact = (signal + position - wheel.ring + 26) % 26;
    return (wiring[contact] + wheel.ring - position + 26) % 26;
}

// Steps the rotors and returns the enciphered letter in its own case for an ASCII letter;
// any other value, negative ones included, comes back as it is and moves nothing. With
// debug_on set, the letter's path is printed first.
[[nodiscard]] int encipher_char(int c);
}  // namespace zelvok
