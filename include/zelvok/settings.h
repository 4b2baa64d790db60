// Changing the machine setting from words of text, and the configuration line.
//
// Each operation draws its words from the source it is given, checks all of them before it
// writes anything, and says whether it applied them; when it did not, the machine is untouched
// and the result names the complaint that the program prints (message()).
#pragma once
#include "zelvok/machine.h"
#include "zelvok/words.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zelvok {
enum class setting_result { applied, bad_rotors, bad_rings, bad_bases, bad_plugs };

// The catalogue index of a wheel's name in any case, or -1. Every slot searches the whole
// catalogue, so a name in the wrong slot is found here and refused by its category.
[[nodiscard]] int find_wheel(std::string_view name);

// "Bad rotor setting", "Bad ring setting", "Bad formatted bases", "Bad plugboard setting";
// an empty text for applied.
[[nodiscard]] const char* message(setting_result result);

// Five names: reflector, greek rotor, left, middle and right rotor. Sets every ring to 01 and
// every window to A. Always draws five words, even past the end of the line.
[[nodiscard]] setting_result set_rotors(machine& m, word_source& words);
// Four ring numbers 1..26 for the greek, left, middle and right rotor; every window goes back
// to A.
[[nodiscard]] setting_result set_rings(machine& m, word_source& words);
// One word of four letters: the windows of the greek, left, middle and right rotor.
[[nodiscard]] setting_result set_bases(machine& m, word_source& words);
// Every word left is a pair of letters to plug, over the pairs already there.
[[nodiscard]] setting_result set_plugs(machine& m, word_source& words);
// One word: "all", or the letters to free together with their partners.
[[nodiscard]] setting_result unplug_signals(machine& m, word_source& words);

// Applies a whole key, a configuration line, to m: rotors, rings, windows, then every word left
// as a plug pair over the pairs already there. However long the key, every word is judged; on
// the first refusal m is left as it was and the result says which setting refused.
[[nodiscard]] setting_result apply_key(machine& m, std::string_view key);

// The setting that a configuration line gives the starting machine, or nothing when the line
// is refused.
[[nodiscard]] std::optional<machine> parse(std::string_view line);

// A configuration line held without allocating: the longest takes 78 characters.
struct config_text {
    std::array<char, 96> chars;
    std::size_t size = 0;
    [[nodiscard]] constexpr std::string_view view() const { return {chars.data(), size}; }
};

// The configuration line of a setting, without a line end:
// "b Beta I II III 01 01 01 01 AAAA AB CD", pairs in the order of their first letters.
[[nodiscard]] config_text format_line(const machine& m);
[[nodiscard]] inline std::string format(const machine& m)
{
    return std::string(format_line(m).view());
}
}  // namespace zelvok
