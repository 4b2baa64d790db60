// Messages with known keys for the search's unit tests.
#pragma once
#include "zelvok/cipher.h"
#include "zelvok/settings.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelvok::search::testing {
// The U-264 message of 1942 and its key.
inline constexpr std::string_view uboat_key =
    "b Beta II IV I 01 01 01 22 VJNA AT BL DF GJ HM NW OP QY RZ VX";
inline constexpr std::string_view uboat_cipher =
    "NCZWVUSXPNYMINHZXMQXSFWXWLKJAHSHNMCOCCAKUQPMKCSMHKSEINJUSBLKIOSXCKUBHMLLXCSJUSRRDVKOHULXWCCB"
    "GVLIYXEOAHXRHKKFVDREWEZLXOBAFGYUJQUKGRTVUKAMEURBVEKSUHHVOYHABCJWMAKLFKLMYFVNRIZRVVRTKOFDANJM"
    "OLBGFFLEOPRGTFLVRHOWOPBEKVWMUQFMPWPARMFHAGKXIIBG";

// Letter indices of a text's letters.
inline std::vector<std::uint8_t> letters_of(std::string_view text)
{
    std::vector<std::uint8_t> out;
    for (char c : text)
        if (letter_index(c) >= 0)
            out.push_back(static_cast<std::uint8_t>(letter_index(c)));
    return out;
}

inline std::string text_of(const std::vector<std::uint8_t>& letters)
{
    std::string out;
    for (std::uint8_t v : letters)
        out += static_cast<char>('A' + v);
    return out;
}

// The wheels' pairing at each of the next n key presses of m.
inline std::vector<letter_table> scramblers_of(machine m, std::size_t n)
{
    std::vector<letter_table> out;
    for (std::size_t i = 0; i < n; ++i) {
        step_rotors(m, m.position);
        out.push_back(scrambler(m, m.position));
    }
    return out;
}

inline std::string encipher_text(machine m, std::string_view text)
{
    std::string out;
    for (char c : text)
        out += static_cast<char>(encipher_char(m, c));
    return out;
}
}  // namespace zelvok::search::testing
