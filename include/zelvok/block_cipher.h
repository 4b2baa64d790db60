// Enciphering whole blocks of bytes at table speed, with the result of encipher_char.
#pragma once
#include "zelvok/machine.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace zelvok {
// Takes a copy of a setting when made and enciphers blocks in place, byte for byte as the same
// bytes through encipher_char on that setting would; it reads nothing else, so any number of
// them may run at once, each on its own setting. The trace is never made.
//
// Between two moves of the middle rotor, a letter's path is the right rotor at its window (one
// table row per window, the plugboard folded in), a fixed path through the slower wheels, and
// the right rotor back. Every byte, letter or not, takes the same three look-ups and no branch
// that mixed text could make unpredictable; the slow paths are built the first time their
// middle and left windows come up.
class block_cipher {
public:
    explicit block_cipher(const machine& setting);
    void encipher(std::span<unsigned char> data);
    // The setting with the windows where the bytes enciphered so far have left them.
    [[nodiscard]] machine setting() const;

private:
    using row = std::array<std::uint8_t, 32>;  // by letter index 0..25, and 26 for any other byte

    void start_run();
    const row& slow_path(int middle, int left);
    std::array<std::uint8_t, 5> windows() const;

    // Rows on cache-line boundaries: a row split over two lines costs a look-up in two.
    alignas(64) std::array<row, 52> in_, out_;  // by right window 0..51: never wrapping twice
    std::array<row, 26 * 26> slow_;
    std::array<bool, 26 * 26> built_{};
    std::uint64_t right_notches_;   // bit w (and w + 26): the right rotor turns over at w
    std::uint32_t middle_notches_;  // bit w: the middle rotor turns over at w
    // A run: the key presses from one move of the middle rotor up to the next.
    std::array<std::uint8_t, 5> before_;  // windows before the run's first key press
    std::array<std::uint8_t, 5> after_;   // windows after it
    const row* slow_now_ = nullptr;
    unsigned done_ = 0;    // letters of the run already enciphered
    unsigned length_ = 0;  // letters in the run
    machine setting_;      // the windows in it are those at the start
};
}  // namespace zelvok
