// Which crib searches are followed by the search from the ciphertext alone (see engine.h).
#include "zelvok/search/engine.h"
#include "zelvok/search/wheels.h"

#include <bit>

namespace zelvok::search {
namespace {
// The start states that the search from the ciphertext alone would go through, at most: the
// wheel orders, the greek and left rotors' offsets, and the middle and right rotors' rings
// and windows.
std::uint64_t text_states(const key_space& space)
{
    auto offsets = [](std::uint32_t rings, std::uint32_t windows) {
        std::uint32_t seen = 0;
        for (int r = 0; r < 26; ++r)
            for (int w = 0; w < 26; ++w)
                if ((rings >> r & 1u) && (windows >> w & 1u))
                    seen |= 1u << mod26(w - r);
        return static_cast<std::uint64_t>(std::popcount(seen));
    };
    auto settings = [&](std::size_t slot) {
        return static_cast<std::uint64_t>(std::popcount(space.rings[slot])) *
               static_cast<std::uint64_t>(std::popcount(space.windows[slot]));
    };
    return wheel_orders(space).size() * offsets(space.rings[0], space.windows[0]) *
           offsets(space.rings[1], space.windows[1]) * settings(2) * settings(3);
}

// A crib of up to this many letters lets through most states: without its offset the crib
// search settles a few hundred of them an offset, where at its offset it settles 65,536, and
// loses keys that the search from the ciphertext alone finds in under a minute, in a space of
// up to text_space_states start states (that of known wheels and rings is 456,976).
constexpr std::size_t short_crib = 12;
constexpr std::uint64_t text_space_states = std::uint64_t{1} << 24;
}  // namespace

bool searches_ciphertext_alone_too(const crib_request& request)
{
    return !request.crib.empty() && request.crib.size() <= short_crib && request.at == no_offset &&
           text_states(request.space) <= text_space_states;
}
}  // namespace zelvok::search
