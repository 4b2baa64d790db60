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
    // A run of more effort settles as many times as many.
    std::size_t settled_total =
        std::max<std::size_t>(by_length, 4 * space.request.top) *
        static_cast<std::size_t>(std::clamp(space.request.effort, 1, most_effort));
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
    // In slices, so that the keys settled, each with its decipherment, take a few megabytes
    // however many a run of more effort settles.
    constexpr std::size_t slice = 16384;
    std::vector<std::optional<found_key>> settled;
    for (std::size_t from = 0; from < best.size(); from += slice) {
        settled.assign(std::min(slice, best.size() - from), std::nullopt);
        in_threads(static_cast<int>(threads), settled.size(), [&](int, std::uint64_t i) {
            if (!stop)
                settled[i] = settle(space, best[from + i]);
        });
        if (stop)
            return false;
        for (auto& k : settled)
            if (k)
                found.offer(std::move(*k));
    }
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
        // Moved, not copied, where one pool holds them all, as a short crib's unit of a run
        // of more effort does, with millions.
        std::vector<candidate> ranked;
        for (candidate_pool& pool : pools) {
            if (ranked.empty())
                ranked = std::move(pool.items());
            else
                ranked.insert(ranked.end(), pool.items().begin(), pool.items().end());
            pool.items() = {};
        }
        if (!settle_units(space, ranked, budget, workers, stop, found))
            return false;
    }
    return !stop;
}

crib_sample sample_cost(const crib_space& space, std::uint64_t first_unit, std::uint64_t last_unit,
                        int jobs)
{
    // Every thread takes blocks spread over the share until half a second has gone, so that
    // the sample meets whatever else the processors are doing; the rate is per thread. Then
    // every thread climbs and settles the best of the states that passed, as the run does,
    // for a few tenths of a second more.
    using clock = std::chrono::steady_clock;
    auto since = [](clock::time_point t) {
        return std::chrono::duration<double>(clock::now() - t).count();
    };
    crib_sample cost;
    std::uint64_t first = first_unit * space.blocks_per_unit();
    std::uint64_t last = last_unit * space.blocks_per_unit();
    if (first == last)
        return cost;
    unit_budget budget = budget_of(space);
    std::mutex lock;
    std::vector<worker> workers;
    for (int t = 0; t < jobs; ++t)
        workers.emplace_back(space, lock);
    // How many states of each unit were tested and how many passed.
    auto units = static_cast<std::size_t>(last_unit - first_unit);
    std::vector<std::atomic<std::uint64_t>> tested(units), passing(units);
    std::vector<candidate_pool> pools(static_cast<std::size_t>(jobs),
                                      candidate_pool(budget.climbed));
    std::uint64_t step = std::max<std::uint64_t>(1, (last - first) / 997);
    auto start = clock::now();
    in_threads(jobs, static_cast<std::uint64_t>(jobs), [&](int t, std::uint64_t) {
        auto me = static_cast<std::size_t>(t);
        auto b = first + static_cast<std::uint64_t>(t) * step % (last - first);
        do {
            std::uint64_t before = pools[me].offered();
            workers[me].run_block(b, pools[me]);
            auto unit = static_cast<std::size_t>(b / space.blocks_per_unit() - first_unit);
            tested[unit] += space.states(b, b + 1);
            passing[unit] += pools[me].offered() - before;
            b = first + (b - first + step * static_cast<std::uint64_t>(jobs)) % (last - first);
        } while (since(start) < 0.5);
    });
    double seconds = since(start);
    std::uint64_t states = 0, passed_all = 0;
    for (std::size_t u = 0; u < units; ++u) {
        states += tested[u];
        passed_all += passing[u];
    }
    if (states == 0)  // blocks of no state, as a crib longer than the message leaves
        return cost;
    cost.states_per_second = static_cast<double>(states) / seconds / jobs;
    cost.passing = static_cast<double>(passed_all) / static_cast<double>(states);

    std::vector<candidate> passed;
    for (candidate_pool& p : pools)
        passed.insert(passed.end(), p.items().begin(), p.items().end());
    // In block order, a run of its own a thread, as the run takes them, so that a thread's
    // candidates mostly share their rows.
    std::sort(passed.begin(), passed.end(), earlier);
    if (!passed.empty()) {
        std::vector<double> climbed(static_cast<std::size_t>(jobs)), settled(climbed.size());
        std::vector<std::uint64_t> taken(climbed.size());
        start = clock::now();
        in_threads(jobs, static_cast<std::uint64_t>(jobs), [&](int t, std::uint64_t) {
            auto me = static_cast<std::size_t>(t);
            std::size_t next = passed.size() * me / climbed.size();
            do {
                candidate c = passed[next++ % passed.size()];
                auto begun = clock::now();
                workers[me].rank(c);
                auto ranked = clock::now();
                (void)settle(space, c);
                climbed[me] += std::chrono::duration<double>(ranked - begun).count();
                settled[me] += since(ranked);
                ++taken[me];
            } while (since(start) < 0.3);
        });
        double n = 0;
        for (std::size_t t = 0; t < taken.size(); ++t) {
            cost.seconds_climbed += climbed[t];
            cost.seconds_settled += settled[t];
            n += static_cast<double>(taken[t]);
        }
        cost.seconds_climbed /= n;
        cost.seconds_settled /= n;
    }

    // A unit climbs the best of its passing states and settles the best of those, each as
    // many as its budget allows; a unit that the sample did not reach passes as many as the
    // share does.
    double climbs = 0, settles = 0;
    for (std::size_t u = 0; u < units; ++u) {
        std::uint64_t unit = first_unit + u;
        double rate = tested[u] ? static_cast<double>(passing[u]) / static_cast<double>(tested[u])
                                : cost.passing;
        double expected =
            rate * static_cast<double>(space.states(unit * space.blocks_per_unit(),
                                                    (unit + 1) * space.blocks_per_unit()));
        climbs += std::min(expected, static_cast<double>(budget.climbed));
        settles += std::min(expected, static_cast<double>(budget.settled));
    }
    cost.thread_seconds = static_cast<double>(space.states(first, last)) / cost.states_per_second +
                          climbs * cost.seconds_climbed + settles * cost.seconds_settled;
    return cost;
}
}  // namespace zelvok::search::crib
