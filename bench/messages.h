// What the search benchmarks share: their text read as messages are written, their options,
// and random wheels for a message's key.
#pragma once
#include "zelvok/machine.h"
#include "zelvok/settings.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace zelvok::bench {
// The letters of a text file in capitals, an X for each gap between words.
inline std::string read_text(const char* path)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::perror(path);
        std::exit(1);
    }
    std::string out;
    bool gap = false;
    for (int c; (c = std::fgetc(f)) != EOF;) {
        int v = letter_index(c);
        if (v < 0) {
            gap = true;
            continue;
        }
        if (gap && !out.empty())
            out += 'X';
        gap = false;
        out += static_cast<char>('A' + v);
    }
    std::fclose(f);
    return out;
}

// The value of --name=VALUE among the arguments after the first, or fallback.
inline const char* option(int argc, char** argv, const char* name, const char* fallback)
{
    std::size_t n = std::strlen(name);
    for (int i = 2; i < argc; ++i)
        if (std::strncmp(argv[i], name, n) == 0 && argv[i][n] == '=')
            return argv[i] + n + 1;
    return fallback;
}

inline bool flag(int argc, char** argv, const char* name)
{
    for (int i = 2; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// Random wheels, rings and windows into key (its plugboard untouched): either reflector and
// greek rotor, three different rotors of I to VIII. With on_notch, the middle rotor's window
// (middle true) or the right rotor's stands on one of its notches, or one before it when
// before_too and a coin says so.
inline void random_wheels(machine& key, std::mt19937& random, bool on_notch, bool middle,
                          bool before_too = false)
{
    key.slot[0] = static_cast<std::uint8_t>(first_reflector + random() % 2);
    key.slot[1] = static_cast<std::uint8_t>(first_greek + random() % 2);
    for (std::size_t s = 2; s < 5; ++s)
        for (;;) {
            auto r = static_cast<std::uint8_t>(random() % 8);
            if ((s < 3 || key.slot[2] != r) && (s < 4 || key.slot[3] != r)) {
                key.slot[s] = r;
                break;
            }
        }
    for (std::size_t s = 1; s < 5; ++s) {
        key.ring[s] = static_cast<std::uint8_t>(random() % 26);
        key.position[s] = static_cast<std::uint8_t>(random() % 26);
    }
    if (on_notch) {
        int slot = middle ? 3 : 4;
        std::string_view notches = wheel_in(key, slot).notches;
        int window = notches[random() % notches.size()] - 'A';
        if (before_too)
            window -= static_cast<int>(random() % 2);
        key.position[static_cast<std::size_t>(slot)] =
            static_cast<std::uint8_t>((window + 26) % 26);
    }
}

// Plugs `pairs` pairs of letters drawn at random into the key's plugboard, which must be empty.
inline void random_plugs(machine& key, std::mt19937& random, int pairs)
{
    std::array<int, 26> letters;
    for (int i = 0; i < 26; ++i)
        letters[static_cast<std::size_t>(i)] = i;
    std::shuffle(letters.begin(), letters.end(), random);
    for (std::size_t p = 0; p < static_cast<std::size_t>(pairs); ++p) {
        auto a = static_cast<std::uint8_t>(letters[2 * p]),
             b = static_cast<std::uint8_t>(letters[2 * p + 1]);
        key.plugboard[a] = b;
        key.plugboard[b] = a;
    }
}
}  // namespace zelvok::bench
