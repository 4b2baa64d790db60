#include "machine/cipher.h"

#include <cstdio>

namespace zelvok {
namespace {
bool at_notch(int slot, const std::array<std::uint8_t, 5>& position)
{
    char window = static_cast<char>('A' + position[slot]);
    for (char notch : rotor_catalogue[machine_state.slot[slot]].notches)
        if (notch == window)
            return true;
    return false;
}

// The stages a signal passes, in order: right to left, the reflector, and back.
constexpr std::array<int, 9> stage_slots = {4, 3, 2, 1, 0, 1, 2, 3, 4};
}  // namespace

void step_rotors(std::array<std::uint8_t, 5>& position)
{
    // All notches are read before anything moves: a middle rotor that stepped onto its own
    // notch last time steps again now, with the left rotor.
    bool left = at_notch(3, position);
    bool middle = at_notch(4, position) || left;
    if (left)
        position[2] = static_cast<std::uint8_t>((position[2] + 1) % 26);
    if (middle)
        position[3] = static_cast<std::uint8_t>((position[3] + 1) % 26);
    position[4] = static_cast<std::uint8_t>((position[4] + 1) % 26);
}

int encipher_char(int c)
{
    // Clearing bit 5 maps a..z onto A..Z; exactly the 52 letters then land in 0..25.
    if (static_cast<unsigned>((c & ~32) - 'A') > 25u)
        return c;
    step_rotors(machine_state.position);
    bool lower = c >= 'a';
    int input = c - (lower ? 'a' : 'A');
    int signal = machine_state.plugboard[input];
    std::array<char, 24> trace;  // "(", the letter pairs of plugboard, nine stages, plugboard, ")"
    trace[0] = '(';
    trace[1] = static_cast<char>('A' + input);
    trace[2] = static_cast<char>('A' + signal);
    for (std::size_t i = 0; i < stage_slots.size(); ++i) {
        int slot = stage_slots[i];
        const rotor_spec& wheel = rotor_catalogue[machine_state.slot[slot]];
        int position = machine_state.position[slot];
        const letter_table& wiring = i < 5 ? wheel.forward : wheel.inverse;
        unsigned contact = entry_contact(wheel, position, signal);
        int wired = wiring[contact];
        trace[3 + 2 * i] = static_cast<char>('A' + contact);
        trace[4 + 2 * i] = static_cast<char>('A' + wired);
        signal = exit_signal(wheel, position, wired);
    }
    int out = machine_state.plugboard[signal];
    trace[21] = static_cast<char>('A' + signal);
    trace[22] = static_cast<char>('A' + out);
    trace[23] = ')';
    if (debug_on)
        std::fwrite(trace.data(), 1, trace.size(), stdout);
    return out + (lower ? 'a' : 'A');
}
}  // namespace zelvok
