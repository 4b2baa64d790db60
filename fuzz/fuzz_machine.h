// Puts the machine back to its starting setting between fuzz inputs.
#pragma once
#include "machine/machine.h"

#include <numeric>

namespace zelvok {
inline void reset_machine()
{
    static const auto initial_catalogue = rotor_catalogue;  // taken before the first input
    static const auto initial_machine = machine_state;
    rotor_catalogue = initial_catalogue;
    machine_state = initial_machine;
    debug_on = 0;
    build_wiring_tables();
    std::iota(machine_state.plugboard.begin(), machine_state.plugboard.end(), 0);
}
}  // namespace zelvok
