// How much a run of letters reads like German or English: log frequencies of letters and of
// runs of two, three and four letters, taken from text corpora (see data/README.md).
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zelvok::search {
struct language_model {
    std::string_view code;                            // "de", "en"
    std::array<double, 26> unigram;                   // share of each letter in the corpus
    std::array<std::int32_t, 26> unigram_log;         // 1000 * ln(share), the letter score
    const std::array<std::uint8_t, 26 * 26>* bigram;  // index (a * 26 + b): 0 never seen, to 255
    const std::array<std::uint8_t, 26 * 26 * 26>* trigram;  // index ((a * 26 + b) * 26 + c)
    const std::array<std::uint8_t, 26 * 26 * 26 * 26>*
        quadgram;                  // (((a * 26 + b) * 26 + c) * 26 + d)
    int real_text_per_letter_x10;  // the median trigram score per triple of held-out text, x 0.7
    int trigram_per_nat_x1000;     // trigram units that make a factor of e in frequency
    double real_text_base, real_text_slope;  // the bar of real text per triple, see below
    double real_text_crib_slope;             // its slope for a key that fits a long crib
    double real_text_quadgram_base, real_text_quadgram_slope;  // the same per run of four
};

// The model of a language code, "de" or "en"; nullptr for any other code.
[[nodiscard]] const language_model* find_language(std::string_view code);

// The sum of the trigram scores of every three consecutive letters (indices 0..25): higher is
// more like the language. Texts of fewer than three letters score 0.
[[nodiscard]] int score(const language_model& model, std::span<const std::uint8_t> letters);
// The same with letter pairs.
[[nodiscard]] int bigram_score(const language_model& model, std::span<const std::uint8_t> letters);
// The same with runs of four letters: finer than triples where the corpus shows a run often
// enough, and blind to the runs it never shows, which are most of them.
[[nodiscard]] int quadgram_score(const language_model& model,
                                 std::span<const std::uint8_t> letters);

// The trigram score that a real text of the given number of letters reaches, and the best
// plugboard climbed on wrong wheels does not: a climb has more freedom on a shorter text, so
// the bar per letter falls with the length, as base + slope / sqrt(letters) per triple. A text
// of fewer than three letters has no triple, and no score of it reaches the bar.
[[nodiscard]] int real_text_score(const language_model& model, std::size_t letters);
// The same for a key that fits a crib of crib_letters letters (0: no crib). A crib of ten
// letters or more lets few wrong keys through, and their plugs mostly follow from it: the
// best of them read far worse than plugboards climbed freely, and the bar stands lower. A
// shorter crib's keys are read by the bar without a crib.
[[nodiscard]] int real_text_score(const language_model& model, std::size_t letters,
                                  std::size_t crib_letters);
// The quadgram score that a text of the given number of letters reaches when it reads as real
// text, and the best keys that a whole search reaches on wrong wheels do not: base + slope /
// sqrt(letters) per run of four, from 60 to 200 letters; outside them, a score that no text
// reaches (the wrong keys' runs of four are measured there alone, and triples tell real text
// from 200 letters on). It tells real text where triples cannot: text written as the traffic
// was, clipped and garbled, reads far worse on triples than prose (genuine traffic some 146 a
// triple against 180), while on runs of four the best wrong keys of a search fall further below.
[[nodiscard]] int real_text_quadgram_score(const language_model& model, std::size_t letters);
// Whether a decipherment (letters 0..25) of the given trigram score reads as real text: that
// score reaches real_text_score for the crib (0: none), or its quadgram score reaches
// real_text_quadgram_score.
[[nodiscard]] bool reads_as_real_text(const language_model& model,
                                      std::span<const std::uint8_t> letters, int trigram_score,
                                      std::size_t crib_letters);
// The fewest letters whose decipherment can read as real text without a crib: below it even a
// text of the language's likeliest triples scores under real_text_score (and the bar on runs of
// four begins at more letters).
[[nodiscard]] std::size_t fewest_real_text_letters(const language_model& model);
}  // namespace zelvok::search
