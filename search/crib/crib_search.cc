#include "crib_search.h"

#include "candidate.h"
#include "settle.h"
#include "worker.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zelvok::search::crib {
namespace {
// How many states of a unit go on from each round: the space's budget shared out evenly among
// its units, never fewer than a floor. States of one unit are ranked among themselves alone,
// so that the states of other crib offsets and wheel orders, whose scores near the crib come
// from other letters, cannot push out the best states of a unit, and so that a share of the
// units ranks each unit as the whole run does.
struct unit_budget {
    std::size_t climbed;  // the best by the implied partners' score, climbed once
    std::size_t settled;  // the best of those after the climb, settled over the whole message
};

unit_budget budget_of(const crib_space& space)
{
    std::uint64_t units = std::max<std::uint64_t>(1, space.units());
    auto share = [&](std::size_t total, std::size_t floor) {
        return std::max<std::size_t>(floor, static_cast<std::size_t>((total + units - 1) / units));
    };
    // A short crib lets through tens of thousands of states at one offset, and the true one is
    // often far down the first ranking: the budget is what some 20 s on 15 processors settle
    // in a message of 150 letters. A state settles in a time that follows the message's
    // length, and the first ranking places the true state lower in a short message: one of
    // fewer letters settles as many more states, up to three times as many.
    std::size_t letters = std::max<std::size_t>(1, space.request.cipher.size());
    std::size_t by_length = std::clamp<std::size_t>(65536 * 150 / letters, 65536, 3 * 65536);
    std::size_t settled_total = std::max<std::size_t>(by_length, 4 * space.request.top);
    std::size_t settled = share(settled_total, 8);
    // The implied partners alone rank the true state poorly; a single climb without restarts,
    // a fraction of a settling's cost, ranks four times as many again.
    return {std::max(4 * settled, share(4 * settled_total, 256)), settled};
}

// Runs work(thread, i) for i in [0, count) on the request's threads, each index once.
template <typename Work> void in_threads(int jobs, std::uint64_t count, Work&& work)
{
    std::atomic<std::uint64_t> next{0};
    auto loop = [&](int thread) {
        for (std::uint64_t i = next++; i < count; i = next++)
            work(thread, i);
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < jobs; ++t)
        threads.emplace_back(loop, t);
    loop(0);
    for (std::thread& t : threads)
        t.join();
}

// The climb near the crib and the settling of the best of each unit, for the candidates of
// whole units.
bool settle_units(const crib_space& space, std::vector<candidate>& ranked,
                  const unit_budget& budget, std::vector<worker>& workers,
                  const std::atomic<bool>& stop, best_keys& found)
{
    // In block order, so that each thread's candidates mostly share their rows, and a unit's
    // candidates lie together.
    std::sort(ranked.begin(), ranked.end(), earlier);
    auto threads = static_cast<std::uint64_t>(workers.size());
    std::uint64_t chunk = (ranked.size() + threads - 1) / threads;
    in_threads(static_cast<int>(threads), threads, [&](int t, std::uint64_t k) {
        for (std::uint64_t i = k * chunk;
             i < std::min<std::uint64_t>(ranked.size(), (k + 1) * chunk); ++i)
            if (!stop)
                workers[static_cast<std::size_t>(t)].rank(ranked[i]);
    });
    std::vector<candidate> best;
    std::uint64_t per_unit = space.blocks_per_unit();
    for (auto from = ranked.begin(); from != ranked.end();) {
        auto to = std::find_if(from, ranked.end(), [&](const candidate& c) {
            return c.block / per_unit != from->block / per_unit;
        });
        auto kept = from + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                               budget.settled, static_cast<std::size_t>(to - from)));
        std::partial_sort(from, kept, to, ranks_before);
        best.insert(best.end(), from, kept);
        from = to;
    }
    std::vector<std::optional<found_key>> settled(best.size());
    in_threads(static_cast<int>(threads), best.size(), [&](int, std::uint64_t i) {
        if (!stop)
            settled[i] = settle(space, best[i]);
    });
    if (stop)
        return false;
    for (auto& k : settled)
        if (k)
            found.offer(std::move(*k));
    return true;
}
}  // namespace

bool search_crib(const crib_space& space, std::uint64_t first, std::uint64_t last, int threads,
                 const std::atomic<bool>& stop, search_progress& progress, best_keys& found)
{
    // Three rounds, each on fewer states of a unit: the implied partners' score near the crib
    // ranks every state that passes the full check; a quick climb ranks the best of them; the
    // best of those are settled over the whole message. Units go in batches, so that the pools
    // hold some 65,536 states at a time (one unit's, when its budget is more).
    unit_budget budget = budget_of(space);
    std::uint64_t per_unit = space.blocks_per_unit();
    std::uint64_t batch = std::max<std::uint64_t>(1, 65536 / budget.climbed);
    std::mutex lock;
    std::vector<worker> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(space, lock);
    for (std::uint64_t unit = first; unit < last; unit += batch) {
        std::uint64_t end = std::min(last, unit + batch);
        std::vector<candidate_pool> pools(end - unit, candidate_pool(budget.climbed));
        in_threads(threads, (end - unit) * per_unit, [&](int t, std::uint64_t i) {
            if (stop)
                return;
            std::uint64_t block = unit * per_unit + i;
            workers[static_cast<std::size_t>(t)].run_block(block, pools[i / per_unit]);
            progress.done += space.states(block, block + 1);
        });
        if (stop)
            return false;
        std::vector<candidate> ranked;
        for (candidate_pool& pool : pools)
            ranked.insert(ranked.end(), pool.items().begin(), pool.items().end());
        if (!settle_units(space, ranked, budget, workers, stop, found))
            return false;
    }
    return !stop;
}

double sample_rate(const crib_space& space, std::uint64_t first_unit, std::uint64_t last_unit,
                   int jobs)
{
    // Every thread takes blocks spread over the share until half a second has gone, so that
    // the sample meets whatever else the processors are doing; the rate is per thread.
    using clock = std::chrono::steady_clock;
    std::uint64_t first = first_unit * space.blocks_per_unit();
    std::uint64_t last = last_unit * space.blocks_per_unit();
    if (first == last)
        return 1.0;
    candidate_pool pool(budget_of(space).climbed);
    std::mutex lock;
    std::vector<worker> workers;
    for (int t = 0; t < jobs; ++t)
        workers.emplace_back(space, lock);
    std::uint64_t step = std::max<std::uint64_t>(1, (last - first) / 997);
    std::atomic<std::uint64_t> states{0};
    auto start = clock::now();
    in_threads(jobs, static_cast<std::uint64_t>(jobs), [&](int t, std::uint64_t) {
        auto b = first + static_cast<std::uint64_t>(t) * step % (last - first);
        while (std::chrono::duration<double>(clock::now() - start).count() < 0.5) {
            workers[static_cast<std::size_t>(t)].run_block(b, pool);
            states += space.states(b, b + 1);
            b = first + (b - first + step * static_cast<std::uint64_t>(jobs)) % (last - first);
        }
    });
    double seconds = std::chrono::duration<double>(clock::now() - start).count();
    return static_cast<double>(states.load()) / seconds / jobs;
}
}  // namespace zelvok::search::crib
