#include "zelvok/search/wheels.h"

#include <gtest/gtest.h>

namespace zelvok::search {
namespace {
// The pairing built around the right rotor is the machine's scrambler at rings 01, where an
// offset is the window: every offset of each wheel, with the other wheels at offsets that vary
// with it, for wheel orders with both reflectors, both greek rotors, and single- and
// double-notched rotors.
TEST(WheelsTest, PairingIsTheScramblerAtRingsOne)
{
    const std::array<std::uint8_t, 5> orders[] = {
        {10, 8, 0, 1, 2},  // b Beta I II III
        {11, 9, 7, 5, 4},  // c Gamma VIII VI V
        {10, 8, 1, 3, 0},  // b Beta II IV I
    };
    for (const auto& order : orders)
        for (std::size_t slot = 1; slot < 5; ++slot)
            for (int v = 0; v < 26; ++v) {
                machine m = start_machine;
                m.slot = order;
                std::array<std::uint8_t, 5> position{};
                for (std::size_t s = 1; s < 5; ++s)
                    position[s] = static_cast<std::uint8_t>(
                        s == slot ? v : mod26(v * static_cast<int>(2 * s + 5) + 3));
                letter_table inner = inner_pairing(order, position[1], position[2], position[3]);
                EXPECT_EQ(around_right(rotor_catalogue[order[4]], position[4], inner),
                          scrambler(m, position))
                    << "order " << int{order[2]} << int{order[3]} << int{order[4]} << " windows "
                    << int{position[1]} << ' ' << int{position[2]} << ' ' << int{position[3]} << ' '
                    << int{position[4]};
            }
}
}  // namespace
}  // namespace zelvok::search
