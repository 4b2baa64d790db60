// Splitting a line into words, and the case-blind comparison of words.
#pragma once
#include <string_view>

namespace zelvok {
// Hands out the words of one line in turn. Words are split at runs of space, carriage return
// and line feed; a tab, a NUL or any other byte belongs to a word, so no word is empty. The
// words are views into the line, which must outlive them.
class word_source {
public:
    word_source() = default;
    explicit word_source(std::string_view line) : rest_(line) {}

    // Starts on a new line and returns its first word (empty when the line has none).
    std::string_view start(std::string_view line);
    // The next word, or an empty view once the line is used up (and on every call after).
    std::string_view next();

private:
    std::string_view rest_;
};

// True when a and b have the same length and the same characters, with a..z folded to A..Z.
[[nodiscard]] bool names_equal(std::string_view a, std::string_view b);
}  // namespace zelvok
