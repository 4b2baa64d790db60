#include "zelvok/settings.h"

#include <algorithm>

namespace zelvok {
int find_wheel(std::string_view name)
{
    for (std::size_t i = 0; i < rotor_catalogue.size(); ++i)
        if (names_equal(rotor_catalogue[i].name, name))
            return static_cast<int>(i);
    return -1;
}

namespace {

bool fits_slot(std::size_t slot, int wheel)
{
    switch (slot) {
    case 0:
        return wheel >= first_reflector && wheel <= last_reflector;
    case 1:
        return wheel >= first_greek && wheel <= last_greek;
    default:
        return wheel >= first_rotor && wheel <= last_rotor;
    }
}

// The ring number that a word starts with, read as a decimal (never octal) number after
// optional white space and sign; 0 when it starts with no digit. Digits are taken only as far
// as needed to tell that the value is out of range, so no length of number can overflow.
int ring_number(std::string_view word)
{
    std::size_t i = 0;
    while (i < word.size() && (word[i] == ' ' || (word[i] >= '\t' && word[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-'))
        negative = word[i++] == '-';
    int value = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i)
        value = std::min(value * 10 + (word[i] - '0'), 1000);  // 1000: past any ring number
    return negative ? -value : value;
}

void unplug(letter_table& board, std::size_t letter)
{
    board[board[letter]] = board[letter];
    board[letter] = static_cast<std::uint8_t>(letter);
}
}  // namespace

const char* message(setting_result result)
{
    switch (result) {
    case setting_result::bad_rotors:
        return "Bad rotor setting";
    case setting_result::bad_rings:
        return "Bad ring setting";
    case setting_result::bad_bases:
        return "Bad formatted bases";
    case setting_result::bad_plugs:
        return "Bad plugboard setting";
    case setting_result::applied:
        break;
    }
    return "";
}

setting_result set_rotors(machine& m, word_source& words)
{
    std::array<int, 5> choice;
    for (int& wheel : choice)
        wheel = find_wheel(words.next());  // all five requests, even past the last word
    for (std::size_t i = 0; i < choice.size(); ++i) {
        if (!fits_slot(i, choice[i]))
            return setting_result::bad_rotors;
        for (std::size_t j = 0; j < i; ++j)
            if (choice[j] == choice[i])
                return setting_result::bad_rotors;
    }
    for (std::size_t i = 0; i < choice.size(); ++i)
        m.slot[i] = static_cast<std::uint8_t>(choice[i]);
    m.ring.fill(0);
    m.position.fill(0);
    return setting_result::applied;
}

setting_result set_rings(machine& m, word_source& words)
{
    std::array<int, 4> rings;  // slots 1 to 4
    for (int& ring : rings) {
        ring = ring_number(words.next());
        if (ring < 1 || ring > 26)
            return setting_result::bad_rings;
    }
    for (std::size_t i = 0; i < rings.size(); ++i)
        m.ring[i + 1] = static_cast<std::uint8_t>(rings[i] - 1);
    m.position.fill(0);
    return setting_result::applied;
}

setting_result set_bases(machine& m, word_source& words)
{
    std::array<std::uint8_t, 4> bases;  // slots 1 to 4; the machine is untouched until the end
    std::string_view word = words.next();
    if (word.size() != bases.size())
        return setting_result::bad_bases;
    for (std::size_t i = 0; i < bases.size(); ++i) {
        int v = letter_index(word[i]);
        if (v < 0)
            return setting_result::bad_bases;
        bases[i] = static_cast<std::uint8_t>(v);
    }
    std::copy(bases.begin(), bases.end(), m.position.begin() + 1);
    return setting_result::applied;
}

setting_result set_plugs(machine& m, word_source& words)
{
    constexpr std::uint8_t no_pair = 26;
    letter_table pending;
    pending.fill(no_pair);
    for (std::string_view word = words.next(); !word.empty(); word = words.next()) {
        int first = word.size() == 2 ? letter_index(word[0]) : -1;
        int second = word.size() == 2 ? letter_index(word[1]) : -1;
        if (first < 0 || second < 0)
            return setting_result::bad_plugs;
        // A later pair for one letter wins.
        pending[static_cast<std::size_t>(first)] = static_cast<std::uint8_t>(second);
    }
    // Applied in alphabetical order of the first letters, not in the order written: where two
    // pairs share a letter, the one whose first letter comes later wins. Each pair first frees
    // both its letters, so the board stays a set of pairs throughout.
    letter_table& board = m.plugboard;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        std::uint8_t j = pending[i];
        if (j == no_pair)
            continue;
        unplug(board, i);
        unplug(board, j);
        board[i] = j;
        board[j] = static_cast<std::uint8_t>(i);
    }
    return setting_result::applied;
}

setting_result unplug_signals(machine& m, word_source& words)
{
    std::array<bool, 26> marked{};
    std::string_view word = words.next();
    if (word.empty())
        return setting_result::bad_plugs;
    if (names_equal(word, "all")) {
        marked.fill(true);
    } else {
        for (char c : word) {
            int v = letter_index(c);
            if (v < 0)
                return setting_result::bad_plugs;
            marked[static_cast<std::size_t>(v)] = true;
        }
    }
    for (std::size_t i = 0; i < marked.size(); ++i)
        if (marked[i])
            unplug(m.plugboard, i);
    return setting_result::applied;
}

setting_result apply_key(machine& m, std::string_view key)
{
    machine next = m;
    word_source words(key);
    setting_result result = set_rotors(next, words);
    if (result == setting_result::applied)
        result = set_rings(next, words);
    if (result == setting_result::applied)
        result = set_bases(next, words);
    if (result == setting_result::applied)
        result = set_plugs(next, words);
    if (result == setting_result::applied)
        m = next;
    return result;
}

std::optional<machine> parse(std::string_view line)
{
    machine m = start_machine;
    if (apply_key(m, line) != setting_result::applied)
        return std::nullopt;
    return m;
}

config_text format_line(const machine& m)
{
    config_text line;
    auto put = [&line](char c) { line.chars[line.size++] = c; };
    for (std::uint8_t wheel : m.slot) {
        for (char c : rotor_catalogue[wheel].name)
            put(c);
        put(' ');
    }
    for (std::size_t i = 1; i < m.ring.size(); ++i) {
        int number = m.ring[i] + 1;
        put(static_cast<char>('0' + number / 10));
        put(static_cast<char>('0' + number % 10));
        put(' ');
    }
    for (std::size_t i = 1; i < m.position.size(); ++i)
        put(static_cast<char>('A' + m.position[i]));
    const letter_table& board = m.plugboard;
    for (std::size_t i = 0; i < board.size(); ++i)
        if (board[i] > i) {
            put(' ');
            put(static_cast<char>('A' + i));
            put(static_cast<char>('A' + board[i]));
        }
    return line;
}
}  // namespace zelvok
