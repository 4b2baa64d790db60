#include "zelvok/search/climb.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The first stage of a restart scores the letters after the wheels by their index of
// coincidence (the sum of n (n - 1) over their counts n) and the decipherment by its letters'
// frequencies (the sum of their scores, 1000 ln share, in tenths) together, the index this many
// times over. On the index alone that stage fits noise in short messages, and the frequencies
// alone give the climb too little to go on from a board far from the true one. Together, at
// the same cost (messages of the gettext catalogues' German, 2% garbled, climbed from no plugs
// with three restarts: build/climb_bench TEXT --count=400 --length=N --garble=2 --restarts=3),
// the climb finds 69 boards of 400 at 60 letters against 52 with the index alone in each
// restart, 277 against 242 at 100 letters and 371 against 359 at 150.
constexpr int coincidence_weight = 50;
constexpr int letter_score_scale = 10;

// The last stage scores the triples that the corpus shows fewer than about seven times (0 to
// 59 of its 255) as those seven: a letter garbled in transmission, a clipped word or a figure
// makes such triples in real text, and the climb, which weighs them at their full cost, turns
// away from a board that reads right but for them. The score a climb reports is the model's.
// From no plugs with two restarts (messages of the gettext catalogues' German, 2% garbled:
// build/climb_bench TEXT --count=600 --length=100 --garble=2 --restarts=2 --seed=S), the climb
// finds 383, 376 and 364 boards of 600 for seeds 5 to 7 against 370, 362 and 356 without.
constexpr std::uint8_t rare_triple_score = 60;

// A quick restart's first stage ends on a board that the triples stage mostly cannot climb from
// to the true one: it reaches the true board on about one in twenty of a message of 60 letters,
// and the more often the better that board reads on triples. So a restart goes on to the
// triples stage only when its first stage's board scores on them (rare triples as somewhat
// less rare) at least gate_base + gate_slope / sqrt(t) a triple, for t the message's triples:
// what some 60% of restarts on wrong wheels fall below (the gettext catalogues' German and
// English alike, 2% garbled, 60 to 250 letters: build/climb_bench TEXT --count=400 --length=L
// --garble=2 --quick --restarts=6 --wrong), while about 85% of the restarts that find the board
// pass it. The stage is some two thirds of a restart's cost, so a climb restarts some 1.6 times
// as often in the same time and finds more: from no plugs (build/climb_bench TEXT --count=1200
// --length=L --garble=2 --quick --restarts=R --seed=S, ten gated restarts against six), 287
// and 282 boards against 265 and 257 at 60 letters (seeds 31 and 32), 680 against 639 at 80,
// 965 against 925 at 100 and in English 814 against 741 at 100 (seed 33), at about the same
// time on wrong wheels.
constexpr double gate_base = 77.8;
constexpr double gate_slope = 276;

// A widening climbs from each of the board's neighbours, which at 100 letters costs some tens of
// milliseconds a pass and grows with the square of the length: it is for the few boards that
// a search prints, on messages of the length where a board of real text may still be a pair
// or two from the true one.
constexpr std::size_t widest_message = 400;
constexpr int widen_passes = 3;
}  // namespace

plugboard_climber::plugboard_climber(const language_model& model, int restarts, style moves)
    : model_(&model), restarts_(restarts), moves_(moves), triples_(model.trigram->size())
{
    for (std::size_t i = 0; i < triples_.size(); ++i)
        triples_[i] = std::max((*model.trigram)[i], rare_triple_score);
    for (std::size_t x = 0; x < letter_score_of_.size(); ++x)
        letter_score_of_[x] = model.unigram_log[x] / letter_score_scale;
#if defined(__SSE2__)
    const auto& table = *model.bigram;
    pair_scores_.resize(26 * 26 * 26);
    for (std::size_t i = 0; i < pair_scores_.size(); ++i)
        pair_scores_[i] = static_cast<std::uint16_t>(table[i / 26] + table[i % 676]);
#endif
}

void plugboard_climber::decipher(std::span<const letter_table> scramblers,
                                 std::span<const std::uint8_t> cipher, const letter_table& board,
                                 std::span<std::uint8_t> out)
{
    for (std::size_t i = 0; i < cipher.size(); ++i)
        out[i] = board[scramblers[i][board[cipher[i]]]];
}

template <int order> std::int64_t plugboard_climber::take(const letter_table& board)
{
    board_ = board;
    std::size_t n = cipher_.size();
    const letter_table* scramblers = scramblers_.data();
    for (std::size_t i = 0; i < n; ++i) {
        after_[i] = scramblers[i][board[cipher_[i]]];
        plain_[i] = board[after_[i]];
    }
    // Sums of n (n - 1) reach n^2 for a message of n letters that leaves the wheels as one.
    std::int64_t sum = 0;
    if constexpr (order <= 1) {
        std::array<int, 26> counts{};
        for (std::size_t i = 0; i < n; ++i)
            ++counts[after_[i]];
        for (std::size_t z = 0; z < counts.size(); ++z) {
            sum += std::int64_t{counts[z]} * (counts[z] - 1);
            weights_[z] = 2 * counts[z] - 1;
            narrow_weights_[z] = static_cast<std::int16_t>(std::min(weights_[z], 0x7fff));
        }
        if constexpr (order == 1) {
            std::int64_t letters = 0;
            for (std::size_t z = 0; z < counts.size(); ++z) {
                letter_scores_[z] = letter_score_of_[board[z]];
                narrow_letter_scores_[z] = static_cast<std::int16_t>(letter_scores_[z]);
                letters += counts[z] * letter_scores_[z];
            }
            sum = sum * coincidence_weight + letters;
        }
    } else {
        for (auto& text : trials_)
            std::copy(plain_.begin(), plain_.begin() + static_cast<std::ptrdiff_t>(n),
                      text.begin());
        std::fill(after_bits_.begin(),
                  after_bits_.begin() + static_cast<std::ptrdiff_t>(27 * words_), 0);
        for (std::size_t i = 0; i < n; ++i)
            after_bits_[after_[i] * words_ + i / 64] |= std::uint64_t{1} << (i % 64);
        const std::uint8_t* p = plain_.data();
        if (order == 2) {
            const auto& table = *model_->bigram;
            for (std::size_t j = 0; j + 1 < n; ++j)
                sum += windows_[j] = table[p[j] * 26u + p[j + 1]];
        } else if (order == 3) {
            const std::uint8_t* table = triples_.data();
            for (std::size_t j = 0; j + 2 < n; ++j)
                sum += windows_[j] = table[(p[j] * 26u + p[j + 1]) * 26u + p[j + 2]];
        } else {
            const std::uint8_t* table = model_->quadgram->data();
            for (std::size_t j = 0; j + 3 < n; ++j)
                sum += windows_[j] =
                    table[((p[j] * 26u + p[j + 1]) * 26u + p[j + 2]) * 26u + p[j + 3]];
        }
    }
    return sum;
}

namespace {
// The sum of d (w + d) over the lanes, for d the sum of rows[0] - rows[1] + rows[2] - ... -
// rows[7].
template <class count, std::size_t lanes>
std::int64_t coincidence_change(const std::array<const count*, 8>& rows,
                                const std::array<count, lanes>& weights)
{
    std::int64_t total = 0;
    for (std::size_t z = 0; z < lanes; ++z) {
        int d = 0;
        for (std::size_t k = 0; k < rows.size(); k += 2)
            d += rows[k][z] - rows[k + 1][z];
        total += std::int64_t{d} * (weights[z] + d);
    }
    return total;
}

// The same sum (first) and the sum of d s over the lanes (second), with each lane's d in
// changes.
template <class count, std::size_t lanes>
std::array<std::int64_t, 2> coincidence_and_letter_change(const std::array<const count*, 8>& rows,
                                                          const std::array<count, lanes>& weights,
                                                          const std::array<count, lanes>& scores,
                                                          std::array<count, lanes>& changes)
{
    std::array<std::int64_t, 2> total{};
    for (std::size_t z = 0; z < lanes; ++z) {
        int d = 0;
        for (std::size_t k = 0; k < rows.size(); k += 2)
            d += rows[k][z] - rows[k + 1][z];
        changes[z] = static_cast<count>(d);
        total[0] += std::int64_t{d} * (weights[z] + d);
        total[1] += std::int64_t{d} * scores[z];
    }
    return total;
}

#if defined(__SSE2__)
// The differences d of the rows at lanes z to z + 7.
inline __m128i row_change(const std::array<const std::int16_t*, 8>& rows, std::size_t z)
{
    auto at = [z](const std::int16_t* row) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + z));
    };
    __m128i d = _mm_add_epi16(_mm_sub_epi16(at(rows[0]), at(rows[1])),
                              _mm_sub_epi16(at(rows[2]), at(rows[3])));
    return _mm_add_epi16(d, _mm_add_epi16(_mm_sub_epi16(at(rows[4]), at(rows[5])),
                                          _mm_sub_epi16(at(rows[6]), at(rows[7]))));
}

inline int lanes_sum(__m128i sum)
{
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4e));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xb1));
    return _mm_cvtsi128_si32(sum);
}

// The same on 16-bit counts, eight lanes a step: d and w + d fit 16 bits when the counts are
// below a third of 2^15, and the products' sums are changes in the sum of n (n - 1).
template <std::size_t lanes>
int coincidence_change(const std::array<const std::int16_t*, 8>& rows,
                       const std::array<std::int16_t, lanes>& weights)
{
    __m128i sum = _mm_setzero_si128();
    for (std::size_t z = 0; z < lanes; z += 8) {
        __m128i d = row_change(rows, z);
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights.data() + z));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(d, _mm_add_epi16(w, d)));
    }
    return lanes_sum(sum);
}

// And with the sum of d s: the scores s fit 16 bits, and d s sums in 32.
template <std::size_t lanes>
std::array<std::int64_t, 2> coincidence_and_letter_change(
    const std::array<const std::int16_t*, 8>& rows, const std::array<std::int16_t, lanes>& weights,
    const std::array<std::int16_t, lanes>& scores, std::array<std::int16_t, lanes>& changes)
{
    __m128i sum = _mm_setzero_si128(), letters = _mm_setzero_si128();
    for (std::size_t z = 0; z < lanes; z += 8) {
        __m128i d = row_change(rows, z);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(changes.data() + z), d);
        __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(weights.data() + z));
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(scores.data() + z));
        sum = _mm_add_epi32(sum, _mm_madd_epi16(d, _mm_add_epi16(w, d)));
        letters = _mm_add_epi32(letters, _mm_madd_epi16(d, s));
    }
    return {lanes_sum(sum), lanes_sum(letters)};
}

// The sum of table[index[j]] for j below count, in four sums at once.
template <class entry> int sum_at(const entry* table, const std::uint16_t* index, std::size_t count)
{
    int s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t j = 0;
    for (; j + 4 <= count; j += 4) {
        s0 += table[index[j]];
        s1 += table[index[j + 1]];
        s2 += table[index[j + 2]];
        s3 += table[index[j + 3]];
    }
    for (; j < count; ++j)
        s0 += table[index[j]];
    return s0 + s1 + s2 + s3;
}

// The places in the table of pairs or triples of the windows of text, from letter j on for j
// below windows, eight at a time into index (which, like text, must reach 16 places further).
template <int order>
void window_places(const std::uint8_t* text, std::size_t windows, std::uint16_t* index)
{
    const __m128i zero = _mm_setzero_si128(), base = _mm_set1_epi16(26);
    auto letters_at = [&](std::size_t j) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + j)), zero);
    };
    for (std::size_t j = 0; j < windows; j += 8) {
        __m128i v = _mm_add_epi16(_mm_mullo_epi16(letters_at(j), base), letters_at(j + 1));
        if (order == 3)
            v = _mm_add_epi16(_mm_mullo_epi16(v, base), letters_at(j + 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index + j), v);
    }
}

// The score of the windows of text: their places, then their scores. Reads past the last
// window fill places that are not scored.
template <int order>
int whole_score(const std::uint8_t* text, std::size_t windows, const std::uint8_t* table,
                std::uint16_t* index)
{
    window_places<order>(text, windows, index);
    return sum_at(table, index, windows);
}

// The same for runs of four letters: the places of their first three letters as for triples,
// then each run's place from that of its first three. Reads reach 16 places past the last
// window.
inline int whole_quadruple_score(const std::uint8_t* text, std::size_t windows,
                                 const std::uint8_t* table, std::uint16_t* index)
{
    window_places<3>(text, windows, index);
    int s0 = 0, s1 = 0;
    std::size_t j = 0;
    for (; j + 2 <= windows; j += 2) {
        s0 += table[index[j] * 26u + text[j + 3]];
        s1 += table[index[j + 1] * 26u + text[j + 4]];
    }
    if (j < windows)
        s0 += table[index[j] * 26u + text[j + 3]];
    return s0 + s1;
}

// The same for letter pairs, two windows a step: pairs holds the scores of the pairs of
// letters 0-1 and 1-2 of each triple. Reads reach 32 places past the last window.
inline int whole_pair_score(const std::uint8_t* text, std::size_t windows,
                            const std::uint16_t* pairs, const std::uint8_t* table,
                            std::uint16_t* index)
{
    const __m128i low = _mm_set1_epi16(0xff), base = _mm_set1_epi16(26);
    std::size_t steps = windows / 2;
    for (std::size_t k = 0; k < steps; k += 8) {
        __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * k));
        __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * k + 2));
        __m128i v =
            _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(here, low), base), _mm_srli_epi16(here, 8));
        v = _mm_add_epi16(_mm_mullo_epi16(v, base), _mm_and_si128(next, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index + k), v);
    }
    int sum = sum_at(pairs, index, steps);
    if (windows % 2)
        sum += table[text[windows - 1] * 26u + text[windows]];
    return sum;
}
#endif
}  // namespace

template <bool with_letters>
std::int64_t plugboard_climber::coincidence_score(const letter_table& trial,
                                                  const std::array<std::uint8_t, 4>& letters,
                                                  std::int64_t current) const
{
    // The letters after the wheels change where a moved letter enters them: their counts n
    // change by d, the rows of the letters as they enter now less those as they entered, and
    // the sum of n (n - 1) by the sum of d (2 n - 1 + d). Letter 26's rows are empty.
    auto rows_of = [&](const auto& table) {
        std::array<decltype(table.data()), 8> rows;
        for (std::size_t k = 0; k < letters.size(); ++k) {
            std::size_t x = letters[k], known = x < 26 ? x : 0;
            rows[2 * k] = &table[(x * 26 + trial[known]) * count_row];
            rows[2 * k + 1] = &table[(x * 26 + board_[known]) * count_row];
        }
        return rows;
    };
    auto change = [&](const auto& table, const auto& weights, const auto& scores) {
        auto rows = rows_of(table);
        if constexpr (!with_letters) {
            return std::int64_t{coincidence_change(rows, weights)};
        } else {
            // The decipherment's letters change with the counts (the sum of d s, for s the
            // score of the letter that the board makes of each letter after the wheels), and
            // where the plugboard's last pass now makes other letters of the moved ones.
            std::remove_cvref_t<decltype(weights)> changes;
            auto [pairs, frequencies] =
                coincidence_and_letter_change(rows, weights, scores, changes);
            for (std::uint8_t z : letters) {
                if (z >= 26)
                    continue;
                int now = letter_score_of_[trial[z]];
                frequencies +=
                    std::int64_t{(weights_[z] + 1) / 2 + changes[z]} * (now - letter_scores_[z]);
            }
            return pairs * coincidence_weight + frequencies;
        }
    };
    if (cipher_.size() <= narrow_letters)
        return current + change(narrow_entering_, narrow_weights_, narrow_letter_scores_);
    return current + change(entering_, weights_, letter_scores_);
}

template <int order, std::size_t count>
std::array<int, count>
plugboard_climber::trial_scores(const std::array<const letter_table*, count>& trials,
                                const std::array<std::uint8_t, 4>& letters, int current)
{
    const std::size_t words = words_;
    const letter_table* scramblers = scramblers_.data();
    const std::uint8_t* cipher = cipher_.data();
    const std::uint8_t* plain = plain_.data();
    std::uint64_t* changed = changed_.data();
    const std::uint64_t* c0 = &cipher_bits_[letters[0] * words];
    const std::uint64_t* c1 = &cipher_bits_[letters[1] * words];
    const std::uint64_t* c2 = &cipher_bits_[letters[2] * words];
    const std::uint64_t* c3 = &cipher_bits_[letters[3] * words];
    const std::uint64_t* a0 = &after_bits_[letters[0] * words];
    const std::uint64_t* a1 = &after_bits_[letters[1] * words];
    const std::uint64_t* a2 = &after_bits_[letters[2] * words];
    const std::uint64_t* a3 = &after_bits_[letters[3] * words];
    // Copies of their own, which the stores to the decipherments cannot change.
    std::array<letter_table, count> boards;
    std::array<std::uint8_t*, count> texts;
    for (std::size_t t = 0; t < count; ++t) {
        boards[t] = *trials[t];
        texts[t] = trials_[t].data();
    }
    // Presses whose ciphertext letter moved enter the wheels on a new letter; the others
    // keep their letter after the wheels and take its new partner.
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t bits = c0[w] | c1[w] | c2[w] | c3[w] | a0[w] | a1[w] | a2[w] | a3[w];
        changed[w] = bits;
        for (; bits; bits &= bits - 1) {
            std::size_t i = 64 * w + static_cast<unsigned>(std::countr_zero(bits));
            const letter_table& wheels = scramblers[i];
            for (std::size_t t = 0; t < count; ++t)
                texts[t][i] = boards[t][wheels[boards[t][cipher[i]]]];
        }
    }
    std::size_t n = cipher_.size();
    std::size_t windows = n >= order ? n + 1 - order : 0;
    const std::uint8_t* table = order == 2   ? model_->bigram->data()
                                : order == 3 ? triples_.data()
                                             : model_->quadgram->data();
    std::array<int, count> scores;
#if defined(__SSE2__)
    // A move of three or four letters changes about as many windows as not: it is quicker to
    // score them all, their places in the table found eight at a time.
    if (letters[2] != 26 || letters[3] != 26) {
        for (std::size_t t = 0; t < count; ++t) {
            if constexpr (order == 2)
                scores[t] =
                    whole_pair_score(texts[t], windows, pair_scores_.data(), table, index_.data());
            else if constexpr (order == 3)
                scores[t] = whole_score<order>(texts[t], windows, table, index_.data());
            else
                scores[t] = whole_quadruple_score(texts[t], windows, table, index_.data());
        }
        for (std::uint8_t* text : texts)
            std::copy(plain, plain + n, text);
        return scores;
    }
#endif
    // The windows over a changed letter, each once.
    scores.fill(current);
    for (std::size_t w = 0; w < words; ++w) {
        std::uint64_t here = changed[w], next = changed[w + 1];
        std::uint64_t cover = here | here >> 1 | next << 63;
        if (order >= 3)
            cover |= here >> 2 | next << 62;
        if (order == 4)
            cover |= here >> 3 | next << 61;
        if (64 * w + 64 > windows)
            cover &= windows > 64 * w ? ~std::uint64_t{0} >> (64 * w + 64 - windows) : 0;
        for (; cover; cover &= cover - 1) {
            std::size_t j = 64 * w + static_cast<std::size_t>(std::countr_zero(cover));
            int before = windows_[j];
            for (std::size_t t = 0; t < count; ++t) {
                const std::uint8_t* text = texts[t];
                unsigned index = text[j] * 26u + text[j + 1];
                if (order >= 3)
                    index = index * 26u + text[j + 2];
                if (order == 4)
                    index = index * 26u + text[j + 3];
                scores[t] += table[index] - before;
            }
        }
    }
    for (std::uint8_t* text : texts)
        std::copy(plain, plain + n, text);
    return scores;
}

// Climbs until no single move raises the score; returns the score reached. The pairs of letters
// are tried in turn from letter first_letter_ on, round after round; a steepest climb makes the
// best trial of each round, a quick one a pair's better trial at once when it raises the score,
// ending when a whole round of pairs goes by with none made.
template <int order>
std::int64_t plugboard_climber::hill(letter_table& board, std::uint32_t locked, bool steepest,
                                     const letter_table* home)
{
    std::int64_t current = take<order>(board);
    // The pair of the last move made: coming round to it again with no move made since, every
    // pair has been tried on the board as it stands.
    int last_a = -1, last_b = -1;
    for (;;) {
        letter_table best_move = board;
        std::int64_t best = current;
        bool moved_in_round = false;
        auto consider = [&](const letter_table& trial, std::int64_t s) {
            if (s > best) {
                best = s;
                best_move = trial;
            }
        };
        auto make_best = [&](int a, int b) {
            if (steepest || best <= current)
                return;
            board = best_move;
            current = take<order>(board);
            best = current;
            last_a = a;
            last_b = b;
            moved_in_round = true;
        };
        // The letters whose plugs a trial changes, each once.
        auto moved = [&](const letter_table& trial, std::array<std::uint8_t, 4> letters) {
            std::uint32_t seen = 0;
            for (std::uint8_t& x : letters) {
                if (trial[x] == board[x] || (seen >> x & 1u))
                    x = 26;
                else
                    seen |= 1u << x;
            }
            return letters;
        };
        auto score_of = [&](const letter_table& trial, const std::array<std::uint8_t, 4>& letters) {
            if constexpr (order <= 1)
                return coincidence_score<order == 1>(trial, letters, current);
            else
                return std::int64_t{
                    trial_scores<order, 1>({&trial}, letters, static_cast<int>(current))[0]};
        };
        // Scores the trials of pair a-b.
        auto try_pair = [&](int a, int b) {
            int pa = board[static_cast<std::size_t>(a)];
            int pb = board[static_cast<std::size_t>(b)];
            std::array<std::uint8_t, 4> letters = {
                static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                static_cast<std::uint8_t>(pa), static_cast<std::uint8_t>(pb)};
            letter_table trial = board;
            if (pa == b) {
                unplug_letter(trial, a);
                consider(trial, score_of(trial, moved(trial, letters)));
                return;
            }
            plug_pair(trial, a, b);
            if (pa == a || pb == b) {
                consider(trial, score_of(trial, moved(trial, letters)));
                return;
            }
            // The partners they leave, plugged to each other: the same four letters move, and
            // both trials are scored on the same presses at once.
            letter_table second = trial;
            plug_pair(second, pa, pb);
            if constexpr (order <= 1) {
                consider(trial, score_of(trial, letters));
                consider(second, score_of(second, letters));
            } else {
                auto [first_score, second_score] =
                    trial_scores<order, 2>({&trial, &second}, letters, static_cast<int>(current));
                consider(trial, first_score);
                consider(second, second_score);
            }
        };
        for (int i = 0; i < 26; ++i) {
            int a = (i + first_letter_) % 26;
            if (locked >> a & 1u)
                continue;
            for (int j = i + 1; j < 26; ++j) {
                int b = (j + first_letter_) % 26;
                if (locked >> b & 1u)
                    continue;
                try_pair(a, b);
                make_best(a, b);
                if (a == last_a && b == last_b && !moved_in_round)
                    return current;
            }
        }
        if (!steepest) {
            if (!moved_in_round)
                return current;
            continue;
        }
        if (best <= current)
            return current;
        board = best_move;
        if (home && board == *home)
            return bounced;
        current = take<order>(board);
    }
}

int plugboard_climber::stages(letter_table& board, std::uint32_t locked, bool restart, bool gated)
{
    bool steepest = moves_ == style::steepest;
    if (restart)
        hill<1>(board, locked, steepest);
    else
        hill<0>(board, locked, steepest);
    // A quick climb goes from the index of coincidence straight to triples: the stage on
    // letter pairs costs about a third of a climb's time (0.71 to 0.74 of the time without it on
    // wrong states of 60 to 100 letters, 0.66 at 150), and the restarts that it pays for find more
    // (the first-pass board of the true state, climbed from as the search does on messages of
    // the tuning text, 2% garbled: ciphertext_only_bench TEXT --min=L --max=L --garble=2
    // --count=30 --seed=S --tiers, seeds 21 to 27): at 80 letters four restarts find 103
    // boards of 210 against 92 with three and the pair stage, twelve 139 against 125 with eight;
    // at 100 letters six find 166 against 158 with four; at 60 letters four 44 against 39; in
    // English at 100 letters six 138 against 135. From a board near the true one with few
    // restarts the pairs help, so a steepest climb keeps them.
    if (gated && take<3>(board) < gate_)
        return taken_score();
    if (steepest)
        hill<2>(board, locked, true);
    hill<3>(board, locked, steepest);
    return taken_score();
}

int plugboard_climber::taken_score() const
{
    return score(*model_, std::span<const std::uint8_t>(plain_.data(), cipher_.size()));
}

void plugboard_climber::prepare(std::span<const letter_table> scramblers,
                                std::span<const std::uint8_t> cipher)
{
    scramblers_ = scramblers;
    cipher_ = cipher;
    std::size_t n = cipher.size();
    words_ = n / 64 + 1;
    if (n > 2) {
        auto triples = static_cast<double>(n - 2);
        gate_ = static_cast<std::int64_t>((gate_base + gate_slope / std::sqrt(triples)) * triples);
    } else {
        gate_ = 0;
    }
    if (plain_.size() < n + padding)
        for (auto* v : {&plain_, &after_, &windows_, &trials_[0], &trials_[1]})
            v->resize(n + padding);
    if (index_.size() < n + padding)
        index_.resize(n + padding);
    if (changed_.size() < words_ + 1) {
        cipher_bits_.resize(27 * words_);
        after_bits_.resize(27 * words_);
        changed_.resize(words_ + 1);
    }
    changed_[words_] = 0;
    std::fill(cipher_bits_.begin(), cipher_bits_.begin() + static_cast<std::ptrdiff_t>(27 * words_),
              0);
    bool narrow = n <= narrow_letters;
    std::fill(entering_.begin(), entering_.end(), 0);
    std::fill(narrow_entering_.begin(), narrow_entering_.end(), 0);
    if (narrow)
        narrow_entering_.resize(27 * 26 * count_row);
    else
        entering_.resize(27 * 26 * count_row);
    for (std::size_t i = 0; i < n; ++i) {
        cipher_bits_[cipher[i] * words_ + i / 64] |= std::uint64_t{1} << (i % 64);
        for (std::size_t y = 0; y < 26; ++y) {
            if (narrow)
                ++narrow_entering_[(cipher[i] * 26u + y) * count_row + scramblers[i][y]];
            else
                ++entering_[(cipher[i] * 26u + y) * count_row + scramblers[i][y]];
        }
    }
}

namespace {
// A free letter plugged to a locked one is taken as free.
void free_from_locked(letter_table& board, std::uint32_t locked)
{
    for (int i = 0; i < 26; ++i)
        if (!(locked >> i & 1u) && (locked >> board[static_cast<std::size_t>(i)] & 1u))
            board[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
}

// Unplugs every letter that is not locked.
void unplug_free(letter_table& board, std::uint32_t locked)
{
    for (int a = 0; a < 26; ++a)
        if (!(locked >> a & 1u))
            unplug_letter(board, a);
}
}  // namespace

letter_table plugboard_climber::climb(std::span<const letter_table> scramblers,
                                      std::span<const std::uint8_t> cipher, letter_table board,
                                      std::uint32_t locked, int& best_score)
{
    prepare(scramblers, cipher);
    free_from_locked(board, locked);
    first_letter_ = 0;
    best_score = stages(board, locked, false);
    int goal = real_text_score(*model_, cipher.size());
    split_mix random{cipher.size() * 0x100000001b3u + static_cast<std::uint64_t>(best_score)};
    for (int r = 0; r < restarts_ && best_score < goal; ++r) {
        // A climb that stops short of real text is far from the board more often than near
        // it: it starts again from no plugs but the locked ones, then from the best board
        // after it has lost and gained many pairs at random.
        letter_table trial = board;
        if (r == 0) {
            unplug_free(trial, locked);
        } else {
            for (int k = 0; k < shake_moves; ++k) {
                int a = static_cast<int>(random.next(26)), b = static_cast<int>(random.next(26));
                if (a == b || (locked >> a & 1u) || (locked >> b & 1u))
                    continue;
                if (k % 2 == 0)
                    unplug_letter(trial, a);
                else
                    plug_pair(trial, a, b);
            }
        }
        // A quick climb's restarts each begin their rounds at a letter of their own, so that
        // two of them from one board need not end on one.
        if (moves_ == style::quick)
            first_letter_ = static_cast<int>(random.next(26));
        if (int s = stages(trial, locked, true, moves_ == style::quick); s > best_score) {
            best_score = s;
            board = trial;
        }
    }
    return board;
}

letter_table plugboard_climber::climb_afresh(std::span<const letter_table> scramblers,
                                             std::span<const std::uint8_t> cipher,
                                             letter_table board, std::uint32_t locked,
                                             int& best_score)
{
    prepare(scramblers, cipher);
    free_from_locked(board, locked);
    unplug_free(board, locked);
    first_letter_ = 0;
    best_score = stages(board, locked, true);
    return board;
}

letter_table plugboard_climber::widen(std::span<const letter_table> scramblers,
                                      std::span<const std::uint8_t> cipher, letter_table board,
                                      std::uint32_t locked, int& best_score)
{
    prepare(scramblers, cipher);
    free_from_locked(board, locked);
    first_letter_ = 0;
    // The boards are climbed and compared on runs of four letters, which tell apart boards that
    // triples score alike: the true board and one a pair away that reads a few letters wrong.
    // From the true board, a steepest climb on triples alone moves away from it in 107 of 1,000
    // messages of 60 letters (the gettext catalogues' German, 2% garbled), 34 of 80 and 17 of
    // 100; on runs of four, in 43, 15 and 4. Climbed from no plugs with three quick restarts
    // and widened (build/climb_bench TEXT --count=600 --length=L --garble=2 --quick
    // --restarts=3 --widen --seed=14), 204 boards of 600 at 60 letters against 187 when widened
    // on triples, 361 against 353 at 80 and 461 against 454 at 100; English (from the messages
    // that the catalogues translate) 247 against 243 at 80 letters and 392 against 393 at 100.
    // The runs of four are too sparse in the corpus to climb on from a rough board: as the
    // climb's last stage in place of triples or after them, they find about as many boards as a
    // fourth restart does for the same time.
    const letter_table start = board;
    const std::int64_t start_score = take<4>(board);
    // From a board that no move improves, a climb that comes back to it goes no further.
    std::int64_t reached = hill<4>(board, locked, true);
    auto better_of_start = [&] {
        letter_table better = start_score > reached ? start : board;
        take<3>(better);
        best_score = taken_score();
        return better;
    };
    if (cipher.size() > widest_message)
        return better_of_start();
    for (int pass = 0; pass < widen_passes; ++pass) {
        letter_table best_board = board;
        std::int64_t best = reached;
        auto from = [&](letter_table trial) {
            if (std::int64_t s = hill<4>(trial, locked, true, &board); s != bounced && s > best) {
                best = s;
                best_board = trial;
            }
        };
        for (int a = 0; a < 26; ++a) {
            for (int b = a + 1; b < 26; ++b) {
                if ((locked >> a & 1u) || (locked >> b & 1u))
                    continue;
                int pa = board[static_cast<std::size_t>(a)];
                int pb = board[static_cast<std::size_t>(b)];
                letter_table trial = board;
                if (pa == b) {
                    unplug_letter(trial, a);
                    from(trial);
                    continue;
                }
                plug_pair(trial, a, b);
                from(trial);
                if (pa != a && pb != b) {
                    plug_pair(trial, pa, pb);
                    from(trial);
                }
            }
        }
        if (best <= reached)
            break;
        board = best_board;
        reached = best;
    }
    return better_of_start();
}

letter_table climb_plugboard(const language_model& model, std::span<const letter_table> scramblers,
                             std::span<const std::uint8_t> cipher, letter_table board,
                             std::uint32_t locked, int& best_score)
{
    plugboard_climber climber(model);
    return climber.climb(scramblers, cipher, board, locked, best_score);
}
}  // namespace zelvok::search
