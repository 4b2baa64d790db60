// Small helpers for the machine's unit tests: a fresh machine is a copy of start_machine.
#pragma once
#include "zelvok/cipher.h"
#include "zelvok/machine.h"
#include "zelvok/settings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zelvok::test {
// The windows of slots 1 to 4 as letters, as the configuration line shows them.
inline std::string windows(const machine& m)
{
    std::string text;
    for (std::size_t i = 1; i < m.position.size(); ++i)
        text += static_cast<char>('A' + m.position[i]);
    return text;
}

// The machine that a configuration line gives; the test fails when the line is refused.
inline machine keyed(std::string_view line)
{
    std::optional<machine> m = parse(line);
    EXPECT_TRUE(m.has_value()) << line;
    return m.value_or(start_machine);
}

inline std::string encipher_text(machine& m, std::string_view text)
{
    std::string out;
    for (char c : text)
        out += static_cast<char>(encipher_char(m, c));
    return out;
}

inline void press(machine& m, int letters)
{
    for (int i = 0; i < letters; ++i)
        (void)encipher_char(m, 'A');
}
}  // namespace zelvok::test
