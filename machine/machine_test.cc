#include "machine/machine.h"

#include "machine/machine_fixture.h"

namespace zelvok {
namespace {
TEST_F(MachineTest, WiringTablesAreInversePermutations)
{
    EXPECT_EQ(rotor_catalogue[0].forward[0], 'E' - 'A');
    EXPECT_EQ(rotor_catalogue[0].inverse[4], 0);
    for (const rotor_spec& wheel : rotor_catalogue)
        for (std::size_t k = 0; k < 26; ++k)
            EXPECT_EQ(wheel.inverse[wheel.forward[k]], k) << wheel.name << " " << k;
}

TEST_F(MachineTest, ReflectorsPairEveryLetterWithAnother)
{
    for (int i : {first_reflector, last_reflector})
        for (std::size_t k = 0; k < 26; ++k) {
            EXPECT_NE(rotor_catalogue[i].forward[k], k);
            EXPECT_EQ(rotor_catalogue[i].forward[rotor_catalogue[i].forward[k]], k);
        }
}

TEST_F(MachineTest, PlugboardValidity)
{
    EXPECT_EQ(plugboard_is_valid(), 1);
    std::swap(machine_state.plugboard[0], machine_state.plugboard[5]);
    EXPECT_EQ(plugboard_is_valid(), 1);
    machine_state.plugboard[1] = 2;  // B -> C -> D -> B: a cycle is no pairing
    machine_state.plugboard[2] = 3;
    machine_state.plugboard[3] = 1;
    EXPECT_EQ(plugboard_is_valid(), 0);
    std::iota(machine_state.plugboard.begin(), machine_state.plugboard.end(), 0);
    machine_state.plugboard[7] = 8;  // H and I both wired to I
    EXPECT_EQ(plugboard_is_valid(), 0);
}

using MachineDeathTest = MachineTest;

TEST_F(MachineDeathTest, BadWiringIsFatal)
{
    // E twice and no B; then a character that is no capital at all.
    EXPECT_EXIT(
        {
            rotor_catalogue[3].wiring = "ESOVPZJAYQUIRHXLNFTGKDCMWE";
            build_wiring_tables();
        },
        testing::ExitedWithCode(1), "^fatal: bad rotor IV\n$");
    EXPECT_EXIT(
        {
            rotor_catalogue[9].wiring = "FSOKANUERHMBTIYCWLQPZXVGJ~";
            build_wiring_tables();
        },
        testing::ExitedWithCode(1), "^fatal: bad rotor Gamma\n$");
}

TEST_F(MachineDeathTest, BadPlugboardIsFatal)
{
    EXPECT_EXIT(fatal_bad_plugboard(), testing::ExitedWithCode(1), "^fatal: bad plugboard\n$");
}
}  // namespace
}  // namespace zelvok
