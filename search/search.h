// The key search from a crib: the space of wheel orders, ring-window differences and stepping
// schedules, split into blocks that threads, processes and machines take alike.
#pragma once
#include "search/key_space.h"
#include "search/language.h"
#include "search/menu.h"
#include "search/schedule.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvok::search {
struct crib_request {
    key_space space;
    std::vector<std::uint8_t> cipher;  // the message's letters, 0..25
    std::vector<std::uint8_t> crib;
    int at = -1;  // the crib's offset, or -1 for every offset where it can stand
    const language_model* language = nullptr;
    int top = 1;
    int jobs = 1;
    int part = 1, parts = 1;  // share `part` of `parts`, counted from 1
};

// A key that fits the crib, settled over the whole message.
struct found_key {
    std::string key;    // the configuration line
    int at = 0;         // the crib's offset
    int score = 0;      // the language score of the decipherment
    std::string plain;  // the whole decipherment, capitals
};

// The offsets where the crib can stand: no crib letter over the same ciphertext letter.
[[nodiscard]] std::vector<int> crib_offsets(std::span<const std::uint8_t> cipher,
                                            std::span<const std::uint8_t> crib, int at);

// The space of one request, blocks in a fixed order. A block is a crib offset, a wheel order
// and the greek and left offsets; within it every middle and right offset and schedule.
class crib_space {
public:
    explicit crib_space(const crib_request& request);

    [[nodiscard]] std::uint64_t blocks() const { return blocks_; }
    // Blocks [first, last) of this request's share.
    [[nodiscard]] std::uint64_t share_begin() const;
    [[nodiscard]] std::uint64_t share_end() const;
    // States tested in blocks [first, last).
    [[nodiscard]] std::uint64_t states(std::uint64_t first, std::uint64_t last) const;

    const crib_request& request;
    std::vector<int> offsets;
    std::vector<menu> menus;  // by offset
    std::vector<wheel_order> orders;
    std::vector<std::uint8_t> greeks, lefts, middles, rights;  // offsets allowed
    // Schedules by (right rotor * 8 + middle rotor), catalogue indices, and which of them each
    // pair of middle and right windows at the crib's first letter gives.
    std::array<std::vector<schedule>, 64> schedules;
    std::array<std::array<std::int16_t, 26 * 26>, 64> by_windows;

    // The schedules that the known rings and windows leave for a state, in order: all of
    // them, or those written to buffer.
    [[nodiscard]] std::span<const std::uint16_t>
    schedules_for(std::size_t offset, const wheel_order& order, int middle, int right,
                  std::vector<std::uint16_t>& buffer) const;

private:
    std::uint64_t blocks_ = 0;
    std::array<std::vector<std::uint16_t>, 64> all_;  // every schedule's index, by rotor pair
    std::vector<std::uint64_t> per_block_;  // states in a block, by (offset * 64 + rotor pair)
};

struct search_progress {
    std::atomic<std::uint64_t> done{0};  // states tested
    std::uint64_t total = 0;
};

// The best keys of the request's share, best first: sorted by score, then by key text, with
// keys that give the same decipherment at the same offset listed once. The same for any
// number of jobs.
[[nodiscard]] std::vector<found_key> search_crib(const crib_space& space,
                                                 search_progress& progress);

// States per second that a thread tests on this space, from a short sample of the real work on
// the request's threads.
[[nodiscard]] double sample_rate(const crib_space& space);
}  // namespace zelvok::search
