#include "zelvok/search/climb.h"

#include <algorithm>
#include <array>

namespace zelvok::search {
namespace {
// A small generator of its own, so that a climb's restarts are the same on every platform.
struct split_mix {
    std::uint64_t state;
    std::uint32_t next(std::uint32_t bound)
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
        z ^= z >> 31;
        return static_cast<std::uint32_t>(z % bound);
    }
};

// Random moves that shake a board before a climb starts again from it.
constexpr int shake_moves = 20;
}  // namespace

void plugboard_climber::decipher(std::span<const letter_table> scramblers,
                                 std::span<const std::uint8_t> cipher, const letter_table& board,
                                 std::span<std::uint8_t> out)
{
    for (std::size_t i = 0; i < cipher.size(); ++i)
        out[i] = board[scramblers[i][board[cipher[i]]]];
}

template <int order> int plugboard_climber::evaluate(const letter_table& board)
{
    std::uint8_t* plain = plain_.data();
    decipher(scramblers_, cipher_, board, {plain, cipher_.size()});
    std::span<const std::uint8_t> text(plain, cipher_.size());
    if constexpr (order == 0) {
        // The plugboard moves whole letters, which the index of coincidence sees from the
        // first right pair on, long before pairs and triples read as text.
        std::array<int, 26> n{};
        for (std::uint8_t c : text)
            ++n[c];
        int sum = 0;
        for (int v : n)
            sum += v * (v - 1);
        return sum;
    }
    return order == 2 ? bigram_score(*model_, text) : score(*model_, text);
}

// Climbs until no single move raises the score, taking the best move of each round; returns
// the score reached.
template <int order> int plugboard_climber::hill(letter_table& board, std::uint32_t locked)
{
    int current = evaluate<order>(board);
    for (;;) {
        letter_table best_move = board;
        int best = current;
        auto consider = [&](const letter_table& trial) {
            int s = evaluate<order>(trial);
            if (s > best) {
                best = s;
                best_move = trial;
            }
        };
        for (int a = 0; a < 26; ++a) {
            if (locked >> a & 1u)
                continue;
            for (int b = a + 1; b < 26; ++b) {
                if (locked >> b & 1u)
                    continue;
                int pa = board[static_cast<std::size_t>(a)];
                int pb = board[static_cast<std::size_t>(b)];
                letter_table trial = board;
                if (pa == b) {
                    unplug_letter(trial, a);
                    consider(trial);
                    continue;
                }
                plug_pair(trial, a, b);
                consider(trial);
                if (pa != a && pb != b) {
                    // The partners they leave, plugged to each other.
                    plug_pair(trial, pa, pb);
                    consider(trial);
                }
            }
        }
        if (best <= current)
            return current;
        board = best_move;
        current = best;
    }
}

int plugboard_climber::stages(letter_table& board, std::uint32_t locked)
{
    hill<0>(board, locked);
    hill<2>(board, locked);
    return hill<3>(board, locked);
}

letter_table plugboard_climber::climb(std::span<const letter_table> scramblers,
                                      std::span<const std::uint8_t> cipher, letter_table board,
                                      std::uint32_t locked, int& best_score)
{
    scramblers_ = scramblers;
    cipher_ = cipher;
    if (plain_.size() < cipher.size())
        plain_.resize(cipher.size());
    // A free letter plugged to a locked one is taken as free.
    for (int i = 0; i < 26; ++i)
        if (!(locked >> i & 1u) && (locked >> board[static_cast<std::size_t>(i)] & 1u))
            board[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);

    best_score = stages(board, locked);
    int goal = real_text_score(*model_, cipher.size());
    split_mix random{cipher.size() * 0x100000001b3u + static_cast<std::uint64_t>(best_score)};
    for (int r = 0; r < restarts_ && best_score < goal; ++r) {
        // A climb that stops short of real text is far from the board more often than near
        // it: the best board loses and gains many pairs at random before it climbs again.
        letter_table trial = board;
        for (int k = 0; k < shake_moves; ++k) {
            int a = static_cast<int>(random.next(26)), b = static_cast<int>(random.next(26));
            if (a == b || (locked >> a & 1u) || (locked >> b & 1u))
                continue;
            if (k % 2 == 0)
                unplug_letter(trial, a);
            else
                plug_pair(trial, a, b);
        }
        if (int s = stages(trial, locked); s > best_score) {
            best_score = s;
            board = trial;
        }
    }
    return board;
}

letter_table climb_plugboard(const language_model& model, std::span<const letter_table> scramblers,
                             std::span<const std::uint8_t> cipher, letter_table board,
                             std::uint32_t locked, int& best_score)
{
    plugboard_climber climber(model);
    return climber.climb(scramblers, cipher, board, locked, best_score);
}
}  // namespace zelvok::search
