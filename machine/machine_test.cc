#include "zelvok/machine.h"

#include <gtest/gtest.h>

namespace zelvok {
namespace {
TEST(Machine, WiringTablesAreInversePermutations)
{
    static_assert(rotor_catalogue[0].forward[0] == 'E' - 'A' && rotor_catalogue[0].inverse[4] == 0);
    static_assert(rotor_catalogue[5].notch_bits == (1u << ('Z' - 'A') | 1u << ('M' - 'A')));
    for (const rotor_spec& wheel : rotor_catalogue)
        for (std::size_t k = 0; k < 26; ++k)
            EXPECT_EQ(wheel.inverse[wheel.forward[k]], k) << wheel.name << " " << k;
}

TEST(Machine, ABadWiringFailsTheCatalogueCheck)
{
    // E twice and no B; a character that is no capital; a wiring one letter short.
    static_assert(!detail::is_permutation(
        detail::make_rotor("IV", "ESOVPZJAYQUIRHXLNFTGKDCMWE", "J").forward));
    static_assert(!detail::is_permutation(
        detail::make_rotor("Gamma", "FSOKANUERHMBTIYCWLQPZXVGJ~", "").forward));
    static_assert(!detail::is_permutation(
        detail::make_rotor("Gamma", "FSOKANUERHMBTIYCWLQPZXVGJ", "").forward));
    static_assert(!detail::is_permutation(
        detail::make_rotor("Gamma", "fSOKANUERHMBTIYCWLQPZXVGJD", "").forward));
}

TEST(Machine, StartingMachine)
{
    machine m = start_machine;
    EXPECT_EQ(m.slot, (std::array<std::uint8_t, 5>{10, 8, 0, 1, 2}));
    EXPECT_EQ(m.plugboard, identity_board());
    EXPECT_EQ(wheel_in(m, 1).name, "Beta");
    machine copy = m;
    copy.position[4] = 3;
    EXPECT_NE(copy, m);  // a copy is a setting of its own
}

TEST(Machine, PlugboardValidity)
{
    letter_table board = identity_board();
    EXPECT_TRUE(plugboard_is_valid(board));
    std::swap(board[0], board[5]);
    EXPECT_TRUE(plugboard_is_valid(board));
    board[1] = 2;  // B -> C -> D -> B: a cycle is no pairing
    board[2] = 3;
    board[3] = 1;
    EXPECT_FALSE(plugboard_is_valid(board));
    board = identity_board();
    board[7] = 8;  // H and I both wired to I
    EXPECT_FALSE(plugboard_is_valid(board));
    board[7] = 26;  // no letter at all
    EXPECT_FALSE(plugboard_is_valid(board));
}
}  // namespace
}  // namespace zelvok
