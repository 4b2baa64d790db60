#include "zelvok/search/wheels.h"

namespace zelvok::search {
letter_table inner_pairing(const std::array<std::uint8_t, 5>& slots, int greek, int left,
                           int middle)
{
    const rotor_spec& reflector = rotor_catalogue[slots[0]];
    const rotor_spec& g = rotor_catalogue[slots[1]];
    const rotor_spec& l = rotor_catalogue[slots[2]];
    const rotor_spec& m = rotor_catalogue[slots[3]];
    letter_table out{};
    for (int x = 0; x < 26; ++x) {
        int s = through_slot(0, middle, m.forward, x);
        s = through_slot(0, left, l.forward, s);
        s = through_slot(0, greek, g.forward, s);
        s = reflector.forward[static_cast<std::size_t>(s)];
        s = through_slot(0, greek, g.inverse, s);
        s = through_slot(0, left, l.inverse, s);
        s = through_slot(0, middle, m.inverse, s);
        out[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(s);
    }
    return out;
}

letter_table around_right(const rotor_spec& right_rotor, int right, const letter_table& inner)
{
    letter_table out{};
    for (int x = 0; x < 26; ++x) {
        int s = inner[static_cast<std::size_t>(through_slot(0, right, right_rotor.forward, x))];
        out[static_cast<std::size_t>(x)] =
            static_cast<std::uint8_t>(through_slot(0, right, right_rotor.inverse, s));
    }
    return out;
}

right_passes::right_passes(const rotor_spec& right_rotor)
{
    for (std::size_t d = 0; d < in_.size(); ++d)
        for (std::size_t x = 0; x < 26; ++x) {
            auto offset = static_cast<int>(d), signal = static_cast<int>(x);
            in_[d][x] =
                static_cast<std::uint8_t>(through_slot(0, offset, right_rotor.forward, signal));
            back_[d][x] =
                static_cast<std::uint8_t>(through_slot(0, offset, right_rotor.inverse, signal));
        }
}
}  // namespace zelvok::search
