// The crib search behind the engine face.
#include "crib_search.h"

#include <cinttypes>
#include <cstdio>

namespace zelvok::search::crib {
namespace {
class crib_engine final : public engine {
public:
    explicit crib_engine(crib_request request)
        : engine(request.top), request_(std::move(request)), space_(request_)
    {
    }

    std::uint64_t units() const override { return space_.units(); }
    std::uint64_t states(std::uint64_t first, std::uint64_t last) const override
    {
        return space_.states(first * space_.blocks_per_unit(), last * space_.blocks_per_unit());
    }

    std::uint64_t run(std::uint64_t first, std::uint64_t last, int threads,
                      const std::atomic<bool>& stop, search_progress& progress,
                      const std::function<void(std::uint64_t)>& unit_done) override
    {
        // The units' best states are settled in batches, so the share ends whole or not at all.
        if (!search_crib(space_, first, last, threads, stop, progress, best()))
            return first;
        if (unit_done)
            unit_done(last);
        return last;
    }

    bool resumable() const override { return false; }

    share_estimate estimate(std::uint64_t first, std::uint64_t last, int threads) override
    {
        share_estimate e;
        std::uint64_t states = this->states(first, last);
        crib_sample cost = sample_cost(space_, first, last, threads);
        char line[256];
        std::snprintf(line, sizeof line,
                      "%" PRIu64 " states: %zu crib offsets, %zu wheel orders, %zu x %zu x %zu x "
                      "%zu rotor offsets, the stepping schedules within the crib",
                      states, space_.offsets.size(), space_.orders.size(), space_.greeks.size(),
                      space_.lefts.size(), space_.middles.size(), space_.rights.size());
        e.space = line;
        int used = std::snprintf(
            line, sizeof line, "%.3g states per second per thread; %.3g in a million pass the crib",
            cost.states_per_second, cost.passing * 1e6);
        if (double each = cost.seconds_climbed + cost.seconds_settled; each > 0 && used > 0)
            std::snprintf(line + used, sizeof line - static_cast<std::size_t>(used),
                          ", %.3g ms each to climb and settle", each * 1e3);
        e.rates = line;
        e.thread_seconds = cost.thread_seconds;
        return e;
    }

private:
    crib_request request_;
    crib_space space_;
};
}  // namespace

}  // namespace zelvok::search::crib

namespace zelvok::search {
std::unique_ptr<engine> make_crib_engine(crib_request request)
{
    return std::make_unique<crib::crib_engine>(std::move(request));
}
}  // namespace zelvok::search
