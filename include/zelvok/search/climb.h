// The plugboard hill climb: from a start, plug and unplug letters while the decipherment reads
// more like the language.
#pragma once
#include "zelvok/machine.h"
#include "zelvok/search/language.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zelvok::search {
// Leaves letter a and its partner unplugged.
inline void unplug_letter(letter_table& board, int a)
{
    int partner = board[static_cast<std::size_t>(a)];
    board[static_cast<std::size_t>(partner)] = static_cast<std::uint8_t>(partner);
    board[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(a);
}

// Plugs a to b, leaving the partners they had unplugged.
inline void plug_pair(letter_table& board, int a, int b)
{
    unplug_letter(board, a);
    unplug_letter(board, b);
    board[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(b);
    board[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(a);
}

// Keeps its buffers from one climb to the next, so that a worker climbing many states
// allocates only when a message is longer than any before.
class plugboard_climber {
public:
    // restarts: how many boards shaken from the best one to climb again from while the score
    // stays below what real text reaches.
    explicit plugboard_climber(const language_model& model, int restarts = 3)
        : model_(&model), restarts_(restarts)
    {
    }

    // The best plugboard found from board, and its trigram score in best_score. scramblers[i]
    // is the wheels' pairing at key press i, cipher[i] its ciphertext letter (0..25); bit i of
    // locked fixes letter i's plug (its partner must be locked too). Each move plugs two free
    // letters, unplugs a pair, moves either end of a pair to a free letter, or exchanges the
    // partners of two pairs; the climb takes the best move of each round, first on the index
    // of coincidence, then on letter pairs, then on triples, and climbs again the same way from
    // the best board shaken hard while the score stays below what real text reaches. The same
    // arguments give the same result.
    letter_table climb(std::span<const letter_table> scramblers,
                       std::span<const std::uint8_t> cipher, letter_table board,
                       std::uint32_t locked, int& best_score);

    // The decipherment under a plugboard, into out (cipher.size() letters).
    static void decipher(std::span<const letter_table> scramblers,
                         std::span<const std::uint8_t> cipher, const letter_table& board,
                         std::span<std::uint8_t> out);

private:
    // Scores: 0 the index of coincidence, 2 letter pairs, 3 letter triples.
    template <int order> int evaluate(const letter_table& board);
    template <int order> int hill(letter_table& board, std::uint32_t locked);
    // The three hills in turn; the trigram score reached.
    int stages(letter_table& board, std::uint32_t locked);

    const language_model* model_;
    int restarts_;
    std::span<const letter_table> scramblers_;
    std::span<const std::uint8_t> cipher_;
    std::vector<std::uint8_t> plain_;
};

// One climb with buffers of its own; see plugboard_climber::climb.
letter_table climb_plugboard(const language_model& model, std::span<const letter_table> scramblers,
                             std::span<const std::uint8_t> cipher, letter_table board,
                             std::uint32_t locked, int& best_score);
}  // namespace zelvok::search
