// The states that passed the full crib check, ranked by their language score near the crib
// before their keys are settled.
#pragma once
#include "full_check.h"
#include "schedule.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvok::search::crib {
// A state that passed the full check, with what ranks it before its key is settled.
struct candidate {
    int rough = 0;  // language score near the crib, under the implied partners
    // The state's place in the space, ties going to the earlier: its block, then its place
    // within the block.
    std::uint64_t block = 0;
    std::uint32_t place = 0;
    std::uint32_t offset = 0;  // index into crib_space::offsets
    std::uint32_t order = 0;   // index into crib_space::orders
    std::uint8_t greek = 0, left = 0, middle = 0, right = 0;
    std::uint16_t schedule = 0;
    partial_board board{};
};

// The plugboards of one state that are ranked: the first few, as the full check gives them.
constexpr std::size_t boards_ranked = 16;

// A state's place within its block: by middle and right offset, schedule, then plugboard.
constexpr std::uint32_t place_in_block(int middle, int right, std::uint16_t schedule,
                                       std::size_t board)
{
    static_assert(26 * 26 * max_schedules * boards_ranked <= UINT32_MAX);
    return ((static_cast<std::uint32_t>(middle * 26 + right) * max_schedules + schedule) *
                boards_ranked +
            static_cast<std::uint32_t>(board));
}

// The space's order, for candidates of equal score and for taking candidates block by block.
inline bool earlier(const candidate& a, const candidate& b)
{
    return a.block != b.block ? a.block < b.block : a.place < b.place;
}

// Higher scores first, then the earlier state.
inline bool ranks_before(const candidate& a, const candidate& b)
{
    return a.rough != b.rough ? a.rough > b.rough : earlier(a, b);
}

// The best `keep` candidates seen, as a heap with the worst on top.
class candidate_pool {
public:
    explicit candidate_pool(std::size_t keep) : keep_(keep) {}
    void offer(const candidate& c)
    {
        ++offered_;
        if (pool_.size() == keep_ && !ranks_before(c, pool_.front()))
            return;
        pool_.push_back(c);
        std::push_heap(pool_.begin(), pool_.end(), ranks_before);
        if (pool_.size() > keep_) {
            std::pop_heap(pool_.begin(), pool_.end(), ranks_before);
            pool_.pop_back();
        }
    }
    std::vector<candidate>& items() { return pool_; }
    // How many candidates were offered, kept or not.
    [[nodiscard]] std::uint64_t offered() const { return offered_; }

private:
    std::size_t keep_;
    std::uint64_t offered_ = 0;
    std::vector<candidate> pool_;
};
}  // namespace zelvok::search::crib
