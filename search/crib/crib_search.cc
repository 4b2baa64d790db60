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
std::size_t pool_size(std::size_t top) { return std::max<std::size_t>(256, 4 * top); }

// Runs work(i) for i in [0, count) on the request's threads, each index once.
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
}  // namespace

bool search_crib(const crib_space& space, std::uint64_t first, std::uint64_t last, int threads,
                 const std::atomic<bool>& stop, search_progress& progress, best_keys& found)
{
    const crib_request& rq = space.request;
    // Three rounds, each on fewer states: the implied partners' score near the crib ranks
    // every state that passes the full check; a quick climb there ranks the best of them; the
    // best of those are settled over the whole message.
    std::size_t keep = pool_size(rq.top), first_round = std::max<std::size_t>(8192, keep);
    candidate_pool all(first_round);
    std::mutex lock;
    std::vector<worker> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(space, all, lock);
    in_threads(threads, last - first, [&](int t, std::uint64_t i) {
        if (stop)
            return;
        workers[static_cast<std::size_t>(t)].run_block(first + i);
        progress.done += space.states(first + i, first + i + 1);
    });

    if (stop)
        return false;
    std::vector<candidate> ranked = std::move(all.items());
    // In block order, so that each thread's candidates mostly share their rows.
    std::sort(ranked.begin(), ranked.end(), earlier);
    std::uint64_t chunk =
        (ranked.size() + static_cast<std::size_t>(threads) - 1) / static_cast<std::size_t>(threads);
    in_threads(threads, static_cast<std::uint64_t>(threads), [&](int t, std::uint64_t k) {
        for (std::uint64_t i = k * chunk;
             i < std::min<std::uint64_t>(ranked.size(), (k + 1) * chunk); ++i)
            if (!stop)
                workers[static_cast<std::size_t>(t)].rank(ranked[i]);
    });
    std::sort(ranked.begin(), ranked.end(), ranks_before);
    std::vector<candidate> best(ranked.begin(),
                                ranked.begin() +
                                    static_cast<std::ptrdiff_t>(std::min(keep, ranked.size())));

    std::vector<std::optional<found_key>> settled(best.size());
    in_threads(threads, best.size(), [&](int, std::uint64_t i) {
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

double sample_rate(const crib_space& space, std::uint64_t first, std::uint64_t last, int jobs)
{
    // Every thread takes blocks spread over the share until half a second has gone, so that
    // the sample meets whatever else the processors are doing; the rate is per thread.
    using clock = std::chrono::steady_clock;
    if (first == last)
        return 1.0;
    candidate_pool pool(pool_size(space.request.top));
    std::mutex lock;
    std::vector<worker> workers;
    for (int t = 0; t < jobs; ++t)
        workers.emplace_back(space, pool, lock);
    std::uint64_t step = std::max<std::uint64_t>(1, (last - first) / 997);
    std::atomic<std::uint64_t> states{0};
    auto start = clock::now();
    in_threads(jobs, static_cast<std::uint64_t>(jobs), [&](int t, std::uint64_t) {
        auto b = first + static_cast<std::uint64_t>(t) * step % (last - first);
        while (std::chrono::duration<double>(clock::now() - start).count() < 0.5) {
            workers[static_cast<std::size_t>(t)].run_block(b);
            states += space.states(b, b + 1);
            b = first + (b - first + step * static_cast<std::uint64_t>(jobs)) % (last - first);
        }
    });
    double seconds = std::chrono::duration<double>(clock::now() - start).count();
    return static_cast<double>(states.load()) / seconds / jobs;
}
}  // namespace zelvok::search::crib
