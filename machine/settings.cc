#include "machine/settings.h"

#include "machine/machine.h"
#include "machine/tokens.h"

#include <algorithm>
#include <cstdio>

namespace zelvok {
namespace {
int reject(const char* message)
{
    std::puts(message);
    return 0;
}

// The catalogue index whose name matches, or -1: every slot searches the whole catalogue,
// so a name in the wrong slot is found here and refused by its category.
int find_wheel(std::string_view name)
{
    for (std::size_t i = 0; i < rotor_catalogue.size(); ++i)
        if (names_equal(rotor_catalogue[i].name, name))
            return static_cast<int>(i);
    return -1;
}

bool fits_slot(int slot, int wheel)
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

void unplug(int letter)
{
    letter_table& board = machine_state.plugboard;
    board[board[letter]] = board[letter];
    board[letter] = static_cast<std::uint8_t>(letter);
}
}  // namespace

int set_rotors()
{
    std::array<int, 5> choice;
    for (int& wheel : choice)
        wheel = find_wheel(token_cursor.next());  // all five requests, even past the last word
    for (std::size_t i = 0; i < choice.size(); ++i) {
        if (!fits_slot(static_cast<int>(i), choice[i]))
            return reject("Bad rotor setting");
        for (std::size_t j = 0; j < i; ++j)
            if (choice[j] == choice[i])
                return reject("Bad rotor setting");
    }
    for (std::size_t i = 0; i < choice.size(); ++i) {
        machine_state.slot[i] = static_cast<std::uint8_t>(choice[i]);
        rotor_catalogue[choice[i]].ring = 0;
    }
    machine_state.position.fill(0);
    return 1;
}

int set_rings()
{
    std::array<int, 4> rings;  // slots 1 to 4
    for (int& ring : rings) {
        ring = ring_number(token_cursor.next());
        if (ring < 1 || ring > 26)
            return reject("Bad ring setting");
    }
    for (std::size_t i = 0; i < rings.size(); ++i)
        rotor_catalogue[machine_state.slot[i + 1]].ring = static_cast<std::uint8_t>(rings[i] - 1);
    machine_state.position.fill(0);
    return 1;
}

int set_bases()
{
    std::array<std::uint8_t, 4> bases;  // slots 1 to 4; the machine is untouched until the end
    std::string_view token = token_cursor.next();
    if (token.size() != bases.size())
        return reject("Bad formatted bases");
    for (std::size_t i = 0; i < bases.size(); ++i) {
        int v = letter_index(token[i]);
        if (v < 0)
            return reject("Bad formatted bases");
        bases[i] = static_cast<std::uint8_t>(v);
    }
    std::copy(bases.begin(), bases.end(), machine_state.position.begin() + 1);
    return 1;
}

int set_plugs()
{
    constexpr std::uint8_t no_pair = 26;
    letter_table pending;
    pending.fill(no_pair);
    for (std::string_view token = token_cursor.next(); !token.empty();
         token = token_cursor.next()) {
        int first = token.size() == 2 ? letter_index(token[0]) : -1;
        int second = token.size() == 2 ? letter_index(token[1]) : -1;
        if (first < 0 || second < 0)
            return reject("Bad plugboard setting");
        pending[first] = static_cast<std::uint8_t>(second);  // a later pair for one letter wins
    }
    // Applied in alphabetical order of the first letters, not in the order written: where two
    // pairs share a letter, the one whose first letter comes later wins.
    letter_table& board = machine_state.plugboard;
    for (std::size_t i = 0; i < pending.size(); ++i) {
        std::uint8_t j = pending[i];
        if (j == no_pair)
            continue;
        unplug(static_cast<int>(i));
        unplug(j);
        board[i] = j;
        board[j] = static_cast<std::uint8_t>(i);
    }
    if (!plugboard_is_valid())
        fatal_bad_plugboard();
    return 1;
}

int unplug_signals()
{
    std::array<bool, 26> marked{};
    std::string_view token = token_cursor.next();
    if (token.empty())
        return reject("Bad plugboard setting");
    if (names_equal(token, "all")) {
        marked.fill(true);
    } else {
        for (char c : token) {
            int v = letter_index(c);
            if (v < 0)
                return reject("Bad plugboard setting");
            marked[v] = true;
        }
    }
    for (std::size_t i = 0; i < marked.size(); ++i)
        if (marked[i])
            unplug(static_cast<int>(i));
    if (!plugboard_is_valid())
        fatal_bad_plugboard();
    return 1;
}

void print_config()
{
    for (std::uint8_t wheel : machine_state.slot) {
        std::string_view name = rotor_catalogue[wheel].name;
        std::printf("%.*s ", static_cast<int>(name.size()), name.data());
    }
    for (std::size_t i = 1; i < machine_state.slot.size(); ++i)
        std::printf("%02d ", rotor_catalogue[machine_state.slot[i]].ring + 1);
    for (std::size_t i = 1; i < machine_state.position.size(); ++i)
        std::putchar('A' + machine_state.position[i]);
    const letter_table& board = machine_state.plugboard;
    for (std::size_t i = 0; i < board.size(); ++i)
        if (board[i] > i)
            std::printf(" %c%c", static_cast<int>('A' + i), 'A' + board[i]);
    std::putchar('\n');
}
}  // namespace zelvok
