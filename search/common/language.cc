#include "zelvok/search/language.h"

#include <cmath>

namespace zelvok::search {
namespace {
#include "language_tables.inc"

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
                               de_real_text_per_letter_x10,
                               de_trigram_per_nat_x1000};
const language_model english = {"en",
                                shares(en_unigram_per_million),
                                log_shares(en_unigram_per_million),
                                &en_bigram,
                                &en_trigram,
                                en_real_text_per_letter_x10,
                                en_trigram_per_nat_x1000};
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

int real_text_score(const language_model& model, std::size_t letters)
{
    if (letters < 3)
        return 0;
    return static_cast<int>((letters - 2) *
                            static_cast<std::size_t>(model.real_text_per_letter_x10) / 10);
}
}  // namespace zelvok::search
