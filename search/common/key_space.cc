#include "zelvok/search/key_space.h"

#include "zelvok/settings.h"
#include "zelvok/words.h"

namespace zelvok::search {
namespace {
bool is_unknown(std::string_view word) { return word == "?"; }

// The words of an option's text, at most `most` + 1 of them: one past the most says that
// there are too many.
template <std::size_t most> struct words_of {
    std::array<std::string_view, most + 1> word{};
    std::size_t count = 0;
    explicit words_of(std::string_view text)
    {
        word_source words(text);
        for (std::string_view w = words.next(); !w.empty() && count <= most; w = words.next())
            word[count++] = w;
    }
};

// The catalogue index of a wheel name in [first, last], or -1.
int wheel_in_range(std::string_view name, int first, int last)
{
    int v = find_wheel(name);
    return v >= first && v <= last ? v : -1;
}

space_result set_one_wheel(std::uint32_t& set, std::string_view text, int first, int last,
                           space_error count, space_error unknown)
{
    words_of<1> w(text);
    if (w.count != 1)
        return {count, text};
    if (is_unknown(w.word[0])) {
        set = wheel_set(first, last);
        return {};
    }
    int v = wheel_in_range(w.word[0], first, last);
    if (v < 0)
        return {unknown, w.word[0]};
    set = 1u << v;
    return {};
}

// A ring number as zelvok reads one: decimal digits, leading zeros allowed; -1 unless 1..26.
int ring_value(std::string_view word)
{
    int v = 0;
    for (char c : word) {
        if (c < '0' || c > '9')
            return -1;
        v = std::min(v * 10 + (c - '0'), 100);
    }
    return !word.empty() && v >= 1 && v <= 26 ? v - 1 : -1;
}
}  // namespace

std::string message(const space_result& r)
{
    std::string word = "'";
    word.append(r.word).append("'");
    switch (r.error) {
    case space_error::none:
        return {};
    case space_error::reflector_count:
        return "--reflector takes one name (b or c or ?)";
    case space_error::unknown_reflector:
        return "unknown reflector " + word + " (b or c)";
    case space_error::greek_count:
        return "--greek takes one name (Beta or Gamma or ?)";
    case space_error::unknown_greek:
        return "unknown greek " + word + " (Beta or Gamma)";
    case space_error::rotor_count:
        return "--rotors takes three rotors, left to right (I to VIII or ?)";
    case space_error::unknown_rotor:
        return "unknown rotor " + word + " (I to VIII)";
    case space_error::rotor_twice:
        return "rotor " + word + " stands twice in --rotors";
    case space_error::ring_count:
        return "--rings takes four rings, greek to right (1 to 26 or ?)";
    case space_error::bad_ring:
        return "bad ring " + word + " (1 to 26 or ?)";
    case space_error::window_count:
        return "--windows takes four letters, greek to right (A to Z or ?)";
    case space_error::bad_windows:
        return "bad windows " + word + " (four of A to Z or ?)";
    case space_error::bad_plug:
        return "bad plug pair " + word + " (two different letters)";
    case space_error::plug_twice:
        return "plug pair " + word + " uses a letter plugged already";
    }
    return {};
}

space_result set_reflector(key_space& space, std::string_view text)
{
    return set_one_wheel(space.reflector, text, first_reflector, last_reflector,
                         space_error::reflector_count, space_error::unknown_reflector);
}

space_result set_greek(key_space& space, std::string_view text)
{
    return set_one_wheel(space.greek, text, first_greek, last_greek, space_error::greek_count,
                         space_error::unknown_greek);
}

space_result set_rotors(key_space& space, std::string_view text)
{
    words_of<3> w(text);
    if (w.count != space.rotors.size())
        return {space_error::rotor_count, text};
    std::array<std::uint32_t, 3> rotors{};
    for (std::size_t i = 0; i < rotors.size(); ++i) {
        if (is_unknown(w.word[i])) {
            rotors[i] = wheel_set(first_rotor, last_rotor);
            continue;
        }
        int v = wheel_in_range(w.word[i], first_rotor, last_rotor);
        if (v < 0)
            return {space_error::unknown_rotor, w.word[i]};
        rotors[i] = 1u << v;
        for (std::size_t j = 0; j < i; ++j)
            if (rotors[j] == rotors[i])
                return {space_error::rotor_twice, w.word[i]};
    }
    space.rotors = rotors;
    return {};
}

space_result set_rings(key_space& space, std::string_view text)
{
    words_of<4> w(text);
    if (w.count != space.rings.size())
        return {space_error::ring_count, text};
    std::array<std::uint32_t, 4> rings{};
    for (std::size_t i = 0; i < rings.size(); ++i) {
        if (is_unknown(w.word[i])) {
            rings[i] = every_letter;
            continue;
        }
        int v = ring_value(w.word[i]);
        if (v < 0)
            return {space_error::bad_ring, w.word[i]};
        rings[i] = 1u << v;
    }
    space.rings = rings;
    return {};
}

space_result set_windows(key_space& space, std::string_view text)
{
    words_of<1> w(text);
    if (w.count != 1 || w.word[0].size() != space.windows.size())
        return {space_error::window_count, text};
    std::array<std::uint32_t, 4> windows{};
    for (std::size_t i = 0; i < windows.size(); ++i) {
        char c = w.word[0][i];
        int v = letter_index(static_cast<unsigned char>(c));
        if (c != '?' && v < 0)
            return {space_error::bad_windows, w.word[0]};
        windows[i] = c == '?' ? every_letter : 1u << v;
    }
    space.windows = windows;
    return {};
}

space_result set_plugs(key_space& space, std::string_view text)
{
    letter_table board = identity_board();
    std::uint32_t locked = 0;
    word_source words(text);
    for (std::string_view pair = words.next(); !pair.empty(); pair = words.next()) {
        int a = pair.size() == 2 ? letter_index(static_cast<unsigned char>(pair[0])) : -1;
        int b = pair.size() == 2 ? letter_index(static_cast<unsigned char>(pair[1])) : -1;
        if (a < 0 || b < 0 || a == b)
            return {space_error::bad_plug, pair};
        if ((locked >> a & 1u) || (locked >> b & 1u))
            return {space_error::plug_twice, pair};
        board[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(b);
        board[static_cast<std::size_t>(b)] = static_cast<std::uint8_t>(a);
        locked |= 1u << a | 1u << b;
    }
    space.plugs = board;
    space.locked = locked;
    return {};
}

std::vector<wheel_order> wheel_orders(const key_space& space)
{
    std::vector<wheel_order> out;
    auto in = [](std::uint32_t set, int v) { return (set >> v & 1u) != 0; };
    for (int r = first_reflector; r <= last_reflector; ++r)
        for (int g = first_greek; g <= last_greek; ++g)
            for (int a = first_rotor; a <= last_rotor; ++a)
                for (int b = first_rotor; b <= last_rotor; ++b)
                    for (int c = first_rotor; c <= last_rotor; ++c)
                        if (in(space.reflector, r) && in(space.greek, g) &&
                            in(space.rotors[0], a) && in(space.rotors[1], b) &&
                            in(space.rotors[2], c) && a != b && a != c && b != c)
                            out.push_back(
                                {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                 static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b),
                                 static_cast<std::uint8_t>(c)});
    return out;
}
}  // namespace zelvok::search
