#include "zelvok/cipher.h"

namespace zelvok {
namespace {
// The stages a signal passes, in order: right to left, the reflector, and back.
constexpr std::array<int, 9> stage_slots = {4, 3, 2, 1, 0, 1, 2, 3, 4};
}  // namespace

int encipher_char(machine& m, int c, letter_trace* trace)
{
    // Clearing bit 5 maps a..z onto A..Z; exactly the 52 letters then land in 0..25.
    if (static_cast<unsigned>((c & ~32) - 'A') > 25u)
        return c;
    step_rotors(m, m.position);
    bool lower = c >= 'a';
    int input = c - (lower ? 'a' : 'A');
    int signal = m.plugboard[static_cast<std::size_t>(input)];
    letter_trace path;
    path[0] = '(';
    path[1] = static_cast<char>('A' + input);
    path[2] = static_cast<char>('A' + signal);
    for (std::size_t i = 0; i < stage_slots.size(); ++i) {
        auto slot = static_cast<std::size_t>(stage_slots[i]);
        const rotor_spec& wheel = rotor_catalogue[m.slot[slot]];
        const letter_table& wiring = i < 5 ? wheel.forward : wheel.inverse;
        unsigned contact = entry_contact(m.ring[slot], m.position[slot], signal);
        int wired = wiring[contact];
        path[3 + 2 * i] = static_cast<char>('A' + contact);
        path[4 + 2 * i] = static_cast<char>('A' + wired);
        signal = exit_signal(m.ring[slot], m.position[slot], wired);
    }
    int out = m.plugboard[static_cast<std::size_t>(signal)];
    path[21] = static_cast<char>('A' + signal);
    path[22] = static_cast<char>('A' + out);
    path[23] = ')';
    if (trace != nullptr)
        *trace = path;
    return out + (lower ? 'a' : 'A');
}
}  // namespace zelvok
