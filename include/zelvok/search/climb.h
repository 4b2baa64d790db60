// The plugboard hill climb: from a start, plug and unplug letters while the decipherment reads
// more like the language.
#pragma once
#include "zelvok/machine.h"
#include "zelvok/search/language.h"

#include <array>
#include <cstdint>
#include <limits>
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
    // How a climb takes its moves. A steepest climb tries every move on the board and makes the
    // best, round after round: the thorough climb from a board that may be near the true one.
    // A quick climb goes through the moves in turn and makes each that raises the score as it
    // comes to it, a whole round of moves with none made ending it, each restart starting at a
    // letter of its own, and skips the stage on letter pairs: a fraction of the cost, so that
    // the restarts it pays for find more from a rough start.
    enum class style { steepest, quick };

    // restarts: how many times to climb again (see climb) while the score
    // stays below what real text reaches.
    explicit plugboard_climber(const language_model& model, int restarts = 3,
                               style moves = style::steepest);
    // How many times it climbs again at most.
    [[nodiscard]] int restarts() const { return restarts_; }

    // The best plugboard found from board, and its trigram score in best_score. scramblers[i]
    // is the wheels' pairing at key press i, cipher[i] its ciphertext letter (0..25); bit i of
    // locked fixes letter i's plug (its partner must be locked too). Each move plugs two free
    // letters, unplugs a pair, moves either end of a pair to a free letter, or exchanges the
    // partners of two pairs; the climb takes its moves as its style says, first on the index
    // of coincidence, then (steepest only) on letter pairs, then on triples (rare ones scored as
    // somewhat less rare); while the score stays below what real text reaches, it climbs again from
    // a board with no plugs but the locked ones, then from the best board shaken hard, the first
    // stage on the index of coincidence and the letters' frequencies together (in a quick climb,
    // such a restart whose first stage ends on a board that reads worse on triples than most
    // restarts on wrong wheels do goes no further). The same arguments give the same result.
    letter_table climb(std::span<const letter_table> scramblers,
                       std::span<const std::uint8_t> cipher, letter_table board,
                       std::uint32_t locked, int& best_score);

    // One climb as a restart of climb makes it, from board with no plugs but the locked ones,
    // and no restarts after it: for a start that the board given would not better.
    letter_table climb_afresh(std::span<const letter_table> scramblers,
                              std::span<const std::uint8_t> cipher, letter_table board,
                              std::uint32_t locked, int& best_score);

    // A board that no single move improves may still be a pair or two from a better one:
    // climbs board on runs of four letters, then from each board one move away from the board
    // reached, and moves to the best board reached while it scores higher on runs of four (a
    // few times at most; not on messages of over 400 letters, whose boards are clear); board
    // itself when that reads better on runs of four. Its trigram score in best_score.
    letter_table widen(std::span<const letter_table> scramblers,
                       std::span<const std::uint8_t> cipher, letter_table board,
                       std::uint32_t locked, int& best_score);

    // The decipherment under a plugboard, into out (cipher.size() letters).
    static void decipher(std::span<const letter_table> scramblers,
                         std::span<const std::uint8_t> cipher, const letter_table& board,
                         std::span<std::uint8_t> out);

private:
    // Scores: 0 the index of coincidence, 1 that and the letters' frequencies, 2 letter pairs,
    // 3 letter triples, 4 runs of four letters; steepest or quick (see style). A steepest climb
    // that moves back to home, when given, stops there and returns bounced.
    template <int order>
    std::int64_t hill(letter_table& board, std::uint32_t locked, bool steepest,
                      const letter_table* home = nullptr);
    static constexpr std::int64_t bounced = std::numeric_limits<std::int64_t>::min();
    // The hills in turn, the first on the index of coincidence, with the letters' frequencies
    // on a restart, the one on letter pairs in a steepest climb alone; the trigram score
    // reached. A gated restart goes no further than the first stage when the board it reaches
    // scores below gate_ on triples.
    int stages(letter_table& board, std::uint32_t locked, bool restart, bool gated = false);
    // The model's trigram score of the board taken last (a climb ends on the board it takes).
    [[nodiscard]] int taken_score() const;
    // Takes the buffers and the counts of a message's climb.
    void prepare(std::span<const letter_table> scramblers, std::span<const std::uint8_t> cipher);
    // Makes board the one that trials are scored against, and returns its score.
    template <int order> std::int64_t take(const letter_table& board);
    // The score of each trial, which differs from the board taken last, of score current, in
    // the plugs of the given letters alone (each at most once; 26 for none): the index of
    // coincidence (and the letters' frequencies, with_letters), or (order 2 to 4) runs of as
    // many letters, of up to two trials at once.
    template <bool with_letters>
    std::int64_t coincidence_score(const letter_table& trial,
                                   const std::array<std::uint8_t, 4>& letters,
                                   std::int64_t current) const;
    template <int order, std::size_t count>
    std::array<int, count> trial_scores(const std::array<const letter_table*, count>& trials,
                                        const std::array<std::uint8_t, 4>& letters, int current);

    const language_model* model_;
    int restarts_;
    style moves_;
    int first_letter_ = 0;   // where a quick climb's rounds of pairs begin
    std::int64_t gate_ = 0;  // the triples' score (rare ones as somewhat less rare) of the gate
    std::span<const letter_table> scramblers_;
    std::span<const std::uint8_t> cipher_;
    // A trial changes the letter of a key press only where the press's ciphertext letter or
    // its letter after the wheels (before the plugboard's last pass) is among the letters it
    // moves; so it is scored on those presses and the windows of letters over them alone.
    // Sets of presses are words_ words of a bit each; those of letter 26 are empty.
    std::size_t words_ = 0;
    std::vector<std::uint64_t> cipher_bits_;  // of each ciphertext letter, for the whole climb
    // The index of coincidence is that of the letters after the wheels, which the plugboard's
    // last pass only renames: how many presses of ciphertext letter x have letter z after the
    // wheels when x enters them as y, at (x * 26 + y) * count_row + z, for the whole climb.
    // Counts of 16 bits, for messages short enough that their sums of products fit as well.
    static constexpr std::size_t count_row = 32;  // 26 letters, padded for whole vector steps
    static constexpr std::size_t narrow_letters = 10000;
    std::vector<int> entering_;
    std::vector<std::int16_t> narrow_entering_;
    // Of the board taken last: its decipherment, each press's letter after the wheels, the
    // score of each window of letters (window j from letter j on), the presses of each letter
    // after the wheels, and 2 n - 1 for the count n of each letter after the wheels.
    letter_table board_;
    std::vector<std::uint8_t> plain_, after_, windows_;
    std::vector<std::uint64_t> after_bits_;
    std::array<int, count_row> weights_{};
    std::array<std::int16_t, count_row> narrow_weights_{};
    // The score of the letter that the board makes of each letter after the wheels (taken for
    // the index and the frequencies together only).
    std::array<int, count_row> letter_scores_{};
    std::array<int, 26> letter_score_of_{};  // the score of each letter of the decipherment
    std::array<std::int16_t, count_row> narrow_letter_scores_{};
    // Trials' decipherments (plain_ again between trials), the presses whose letter they
    // change, with a word more that stays empty, and the places of their windows in the table
    // of letter pairs or triples (of a run of four, its first three letters); the vector steps read
    // and write up to padding places past the message.
    static constexpr std::size_t padding = 32;
    std::array<std::vector<std::uint8_t>, 2> trials_;
    std::vector<std::uint64_t> changed_;
    std::vector<std::uint16_t> index_;
    // With SSE2, the scores of letters a-b and b-c together, at (a * 26 + b) * 26 + c.
    std::vector<std::uint16_t> pair_scores_;
    // The trigram scores of the last stage, rare triples raised (see the source).
    std::vector<std::uint8_t> triples_;
};

// One climb with buffers of its own; see plugboard_climber::climb.
letter_table climb_plugboard(const language_model& model, std::span<const letter_table> scramblers,
                             std::span<const std::uint8_t> cipher, letter_table board,
                             std::uint32_t locked, int& best_score);
}  // namespace zelvok::search
