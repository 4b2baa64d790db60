#include "zelvok/search/language.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelvok::search {
namespace {
#include "language_tables.inc"

// The bar of real text, per triple: base + slope / sqrt(letters). The best key that a whole
// search prints on wrong wheels (wheels and rings given, every state wrong) reads better the
// shorter the message: on traffic-like text outside the corpus and the test sets, 2% of its
// letters garbled (bench/wrong_wheels.py), the best of 6 to 10 searches of German reached 175.5
// a triple at 60 letters, 161.5 at 80, 150.2 at 100, 127.3 at 150 and 117.4 at 200; of 4 of
// English 168.0, 155.5, 148.0 and 129.0 at 60 to 150. The bar stands 7 to 12 above those, since
// the tail grows with the number of states climbed. Real text of that kind scores about 180 a
// triple at any length, genuine traffic 130 to 150, so that a short message may read as real
// text and still miss this bar; the bar on runs of four below tells most of those.
constexpr double de_real_text_base = 58, de_real_text_slope = 1000;
constexpr double en_real_text_base = 60, en_real_text_slope = 950;

// The bar on runs of four letters, per run: base + slope / sqrt(letters), from 60 to 200
// letters. The best keys that those searches print on wrong wheels (the first three of each, or
// ten) reached 119.5 a run at 60 letters, 96.9 at 80, 88.4 at 100, 60.2 at 150 and 52.7 at 200
// (German) and 110.2, 95.9, 82.7 and 63.2 at 60 to 150 (English); the best board of any climb of
// such a search, 112.5, 98.4, 88.1 and 62.2 (German, 60 to 150). The bar stands 10 to 24% above
// them. Real text of that kind scores about 143 a run (German; 135 English), 5% of it under
// 115; genuine traffic about 100 to 108, which passes from about 100 letters on, where its
// triples fall short.
constexpr double de_quadgram_base = -24, de_quadgram_slope = 1210;
constexpr double en_quadgram_base = -24, en_quadgram_slope = 1210;
constexpr std::size_t quadgram_bar_fewest = 60, quadgram_bar_most = 200;

// Keys that fit a crib of crib_bar_letters or more: German 58 + 792 / sqrt(letters), English
// 60 + 733 / sqrt(letters) a triple (five sixths of the slope that the bar without a crib had
// when this one was measured). The best key that the crib search prints on wrong wheels reads
// far worse than the best board climbed freely: with a crib of ten letters and no offset given,
// on messages of the German message catalogues (outside the corpus and the test sets;
// bench/short_cribs.py --wrong), at most 142 a triple at 60 letters, 91 at 250, 17 or more
// under the bar.
constexpr std::size_t crib_bar_letters = 10;
constexpr double de_crib_slope = 950 * 5.0 / 6.0, en_crib_slope = 880 * 5.0 / 6.0;

std::array<std::int32_t, 26> log_shares(const std::array<std::uint32_t, 26>& counts)
{
    std::array<std::int32_t, 26> logs{};
    for (std::size_t i = 0; i < logs.size(); ++i)
        // A letter the corpus lacks scores as one a million times rarer than the rarest.
        logs[i] =
            static_cast<std::int32_t>(std::lround(1000.0 * std::log((counts[i] + 0.5) / 1e6)));
    return logs;
}

constexpr std::array<double, 26> shares(const std::array<std::uint32_t, 26>& counts)
{
    std::array<double, 26> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = counts[i] / 1e6;
    return out;
}

const language_model german = {"de",
                               shares(de_unigram_per_million),
                               log_shares(de_unigram_per_million),
                               &de_bigram,
                               &de_trigram,
                               &de_quadgram,
                               de_real_text_per_letter_x10,
                               de_trigram_per_nat_x1000,
                               de_real_text_base,
                               de_real_text_slope,
                               de_crib_slope,
                               de_quadgram_base,
                               de_quadgram_slope};
const language_model english = {"en",
                                shares(en_unigram_per_million),
                                log_shares(en_unigram_per_million),
                                &en_bigram,
                                &en_trigram,
                                &en_quadgram,
                                en_real_text_per_letter_x10,
                                en_trigram_per_nat_x1000,
                                en_real_text_base,
                                en_real_text_slope,
                                en_crib_slope,
                                en_quadgram_base,
                                en_quadgram_slope};
}  // namespace

const language_model* find_language(std::string_view code)
{
    if (code == german.code)
        return &german;
    if (code == english.code)
        return &english;
    return nullptr;
}

int score(const language_model& model, std::span<const std::uint8_t> letters)
{
    int total = 0;
    const auto& table = *model.trigram;
    for (std::size_t i = 2; i < letters.size(); ++i)
        total += table[(letters[i - 2] * 26u + letters[i - 1]) * 26u + letters[i]];
    return total;
}

int bigram_score(const language_model& model, std::span<const std::uint8_t> letters)
{
    int total = 0;
    const auto& table = *model.bigram;
    for (std::size_t i = 1; i < letters.size(); ++i)
        total += table[letters[i - 1] * 26u + letters[i]];
    return total;
}

int quadgram_score(const language_model& model, std::span<const std::uint8_t> letters)
{
    int total = 0;
    const auto& table = *model.quadgram;
    for (std::size_t i = 3; i < letters.size(); ++i)
        total += table[((letters[i - 3] * 26u + letters[i - 2]) * 26u + letters[i - 1]) * 26u +
                       letters[i]];
    return total;
}

int real_text_score(const language_model& model, std::size_t letters)
{
    return real_text_score(model, letters, 0);
}

int real_text_score(const language_model& model, std::size_t letters, std::size_t crib_letters)
{
    // A text without a triple reads as nothing: no score reaches its bar.
    if (letters < 3)
        return 1;
    double slope = model.real_text_slope;
    if (crib_letters >= crib_bar_letters)
        slope = model.real_text_crib_slope;
    double per_triple = model.real_text_base + slope / std::sqrt(static_cast<double>(letters));
    return static_cast<int>(static_cast<double>(letters - 2) * per_triple);
}

int real_text_quadgram_score(const language_model& model, std::size_t letters)
{
    if (letters < quadgram_bar_fewest || letters > quadgram_bar_most)
        return std::numeric_limits<int>::max();
    double per_run = model.real_text_quadgram_base +
                     model.real_text_quadgram_slope / std::sqrt(static_cast<double>(letters));
    return static_cast<int>(static_cast<double>(letters - 3) * per_run);
}

bool reads_as_real_text(const language_model& model, std::span<const std::uint8_t> letters,
                        int trigram_score, std::size_t crib_letters)
{
    return trigram_score >= real_text_score(model, letters.size(), crib_letters) ||
           quadgram_score(model, letters) >= real_text_quadgram_score(model, letters.size());
}

std::size_t fewest_real_text_letters(const language_model& model)
{
    const auto& table = *model.trigram;
    int best = *std::max_element(table.begin(), table.end());
    // The bar per triple falls with the length towards its base, which every table's best
    // triple exceeds; the bound stops the count for one that would not. The bar on runs of four
    // begins at more letters than this takes.
    constexpr std::size_t most = 1'000'000;
    std::size_t n = 3;
    while (n < most && real_text_score(model, n) > static_cast<int>(n - 2) * best)
        ++n;
    return n;
}
}  // namespace zelvok::search
