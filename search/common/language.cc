#include "zelvok/search/language.h"

#include <algorithm>
#include <cmath>

namespace zelvok::search {
namespace {
#include "language_tables.inc"

// The bar of real text, per triple: base + slope / sqrt(letters). The best board that the
// climb reaches on wrong wheels reads better the shorter the message: of 600 such climbs on
// traffic-like text outside the corpus and the test sets, 2% of its letters garbled
// (build/climb_bench TEXT --wrong --restarts=30), the best reached 158 a triple at 60 letters,
// 137 at 100, 120 at 150 and 105 at 250; and the best of the many thousands of wrong states that
// a search climbs lies higher still, since the tail grows with the number climbed. The bar
// stands 12 to 22 above those. Real text of that kind scores about 180 a triple at any length,
// genuine traffic 130 to 150, so that a short message may read as real text and still miss it.
constexpr double de_real_text_base = 58, de_real_text_slope = 950;
constexpr double en_real_text_base = 60, en_real_text_slope = 880;

// Keys that fit a crib of crib_bar_letters or more: the bar's slope five sixths as steep (a
// triple lower by 20 at 60 letters, 13 at 150, 10 at 250). The best key that the crib search
// prints on wrong wheels reads far worse than the best board climbed freely: with a crib of ten
// letters and no offset given, on messages of the German message catalogues (outside the corpus
// and the test sets; bench/short_cribs.py --wrong), at most 142 a triple at 60 letters, 91 at
// 250, 17 or more under the bar.
constexpr std::size_t crib_bar_letters = 10;
constexpr double crib_bar_slope = 5.0 / 6.0;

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
                               de_real_text_slope};
const language_model english = {"en",
                                shares(en_unigram_per_million),
                                log_shares(en_unigram_per_million),
                                &en_bigram,
                                &en_trigram,
                                &en_quadgram,
                                en_real_text_per_letter_x10,
                                en_trigram_per_nat_x1000,
                                en_real_text_base,
                                en_real_text_slope};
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
        slope *= crib_bar_slope;
    double per_triple = model.real_text_base + slope / std::sqrt(static_cast<double>(letters));
    return static_cast<int>(static_cast<double>(letters - 2) * per_triple);
}

std::size_t fewest_real_text_letters(const language_model& model)
{
    const auto& table = *model.trigram;
    int best = *std::max_element(table.begin(), table.end());
    // The bar per triple falls with the length towards its base, which every table's best
    // triple exceeds; the bound stops the count for one that would not.
    constexpr std::size_t most = 1'000'000;
    std::size_t n = 3;
    while (n < most && real_text_score(model, n) > static_cast<int>(n - 2) * best)
        ++n;
    return n;
}
}  // namespace zelvok::search
