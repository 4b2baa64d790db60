// The two searches behind one face: the space cut into units, a range of units searched on
// threads with a stop flag and a progress counter, and the best keys.
#pragma once
#include "zelvok/search/found_key.h"
#include "zelvok/search/key_space.h"
#include "zelvok/search/language.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zelvok::search {
// What to search: the known parts of the key, the message, and how many keys to keep.
struct search_request {
    key_space space;
    std::vector<std::uint8_t> cipher;  // the message's letters, 0..25, at least one
    const language_model* language = nullptr;
    std::size_t top = 1;
    // How many times as hard the search may work where its usual work finds nothing that
    // reads as real text: 1 to most_effort (a value outside counts as the nearest). From the
    // ciphertext alone, a space of up to 2^24 states is searched in two rounds: the first as at
    // effort 1, and where that finds nothing that reads as real text (or more keys are asked for),
    // the second, in which a unit of which no key reads as real text climbs its states once more
    // from the boards they reached, restarting effort - 1 times as often as their first climbs
    // (effort times as often again where the space climbs deeper anyway), up to some effort times
    // as long as the first. In a larger space each unit climbs effort times its share of states, in
    // one round. With a crib, each crib offset and wheel order climbs and settles effort times as
    // many of the states that pass the crib.
    int effort = 1;
};
inline constexpr int most_effort = 64;

// With a crib: its letters and its offset in the message, or every offset where it can stand.
struct crib_request : search_request {
    std::vector<std::uint8_t> crib;
    int at = no_offset;
};

// Written by the search's threads, read by whoever shows the progress.
struct search_progress {
    std::atomic<std::uint64_t> done{0};   // states tested
    std::atomic<std::uint64_t> total{0};  // states of what is being searched
};

// What a share will cost, from a timed sample of the real work.
struct share_estimate {
    std::string space;          // the share's size and shape, a line without its end
    std::string rates;          // "... states per second per thread", without its end
    double thread_seconds = 0;  // the share's time on one thread
};

class engine {
public:
    virtual ~engine() = default;

    // Units of the whole space, and the states in a range of them.
    [[nodiscard]] virtual std::uint64_t units() const = 0;
    [[nodiscard]] virtual std::uint64_t states(std::uint64_t first, std::uint64_t last) const = 0;

    // Searches units [first, last) on the given number of threads and offers the keys found
    // to best(); returns the first unit not done: last, or an earlier one when stop was set.
    // unit_done(next) is called after each unit whose keys are in best() (for a checkpoint),
    // from the thread that called run. progress.done grows with the states tested. The search
    // from the ciphertext alone, when best() keeps one key, ends once that key reads as real
    // text: the units left count as done (unit_done(last), and last returned).
    virtual std::uint64_t run(std::uint64_t first, std::uint64_t last, int threads,
                              const std::atomic<bool>& stop, search_progress& progress,
                              const std::function<void(std::uint64_t next)>& unit_done) = 0;

    // Whether a run stopped part-way may go on later from the unit it returned (a checkpoint).
    [[nodiscard]] virtual bool resumable() const = 0;

    [[nodiscard]] virtual share_estimate estimate(std::uint64_t first, std::uint64_t last,
                                                  int threads) = 0;

    [[nodiscard]] best_keys& best() { return best_; }

protected:
    explicit engine(std::size_t top) : best_(top) {}

private:
    best_keys best_;
};

// The search from a crib, and the search from the ciphertext alone. A crib of up to 12
// letters whose offset is not given, in a space of up to 2^24 start states (known wheels and
// rings, say), lets through most states, and the crib search settles too few of them at each
// offset to be sure of the key: its units are followed by those of the search from the
// ciphertext alone over the same space, whose keys are offered where the crib fits their
// decipherment (at the first place it does). They run where no key of the crib's reads as real
// text, or where more than one key is asked for.
[[nodiscard]] std::unique_ptr<engine> make_crib_engine(crib_request request);
// Whether make_crib_engine makes that search of the crib and the ciphertext alone.
[[nodiscard]] bool searches_ciphertext_alone_too(const crib_request& request);
[[nodiscard]] std::unique_ptr<engine> make_ciphertext_only_engine(search_request request);
}  // namespace zelvok::search
