// A key that a search found, and the best of them.
#pragma once
#include "zelvok/machine.h"
#include "zelvok/search/language.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zelvok::search {
constexpr int no_offset = -1;  // a key found without a crib

struct found_key {
    machine key = start_machine;
    int score = 0;           // the language score of the whole decipherment
    int offset = no_offset;  // the crib's offset in the message
    std::string plain;       // the whole decipherment, capitals
};

// Better keys come first: a higher score, then the smaller configuration line, then the
// smaller crib offset.
[[nodiscard]] bool better(const found_key& a, const found_key& b);

// The line the search prints for a key, without its end: the configuration line, the crib's
// offset or "-", the score and the decipherment, separated by tabs.
[[nodiscard]] std::string key_line(const found_key& key);

// Whether the key's decipherment reads as real text (see reads_as_real_text in language.h), for
// a crib of crib_letters letters (0: none); a decipherment with anything but capitals does not.
[[nodiscard]] bool reads_as_real_text(const language_model& model, const found_key& key,
                                      std::size_t crib_letters);

// The decipherment of the message's letters (0..25) under a key, in capitals.
[[nodiscard]] std::string decipherment(machine key, std::span<const std::uint8_t> cipher);

// The best keys offered, best first, at most `top` of them, each decipherment once: of two
// keys with the same offset and decipherment only the better is kept. The same keys in any
// order of offers give the same list.
class best_keys {
public:
    explicit best_keys(std::size_t top) : top_(top < 1 ? 1 : top) {}
    void offer(found_key key);
    void offer(const best_keys& other);
    [[nodiscard]] const std::vector<found_key>& keys() const { return keys_; }
    [[nodiscard]] std::size_t top() const { return top_; }

private:
    std::size_t top_;
    std::vector<found_key> keys_;
};
}  // namespace zelvok::search
