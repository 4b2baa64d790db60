// A share of a search: units [first, last) of share K of N, the same split for threads,
// processes and machines.
#pragma once
#include <cstdint>

namespace zelvok::search {
struct unit_range {
    std::uint64_t first = 0, last = 0;
    [[nodiscard]] std::uint64_t size() const { return last - first; }
};

// Share `part` (1..parts) of `units`: units * (part - 1) / parts up to units * part / parts,
// computed without the product overflowing. The shares cover every unit once, in order.
[[nodiscard]] constexpr unit_range share_of(std::uint64_t units, std::uint64_t part,
                                            std::uint64_t parts)
{
    auto bound = [&](std::uint64_t k) { return units / parts * k + units % parts * k / parts; };
    return {bound(part - 1), bound(part)};
}
}  // namespace zelvok::search
