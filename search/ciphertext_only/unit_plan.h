// What a unit's start states are made of: one choice of offset for the greek and left rotors,
// and for the middle and right rotors their offsets at the message's start together with the
// key presses at which the middle and left rotors move.
#pragma once
#include "zelvok/search/key_space.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvok::search {
// One slot's choice of ring and window: only their difference, the offset, changes a letter.
struct slot_entry {
    std::uint8_t offset, ring, window;
};

// Every offset that the allowed rings and windows give a slot whose moves do not matter, once
// each, with the smallest ring (and then window) that gives it, in that order.
[[nodiscard]] std::vector<slot_entry> slot_entries(std::uint32_t rings, std::uint32_t windows);

// A choice for the middle and right rotors: the offsets at the message's start, the ring and
// window that give them, and a schedule of the moves of the middle and left rotors.
struct mr_entry {
    std::uint16_t schedule;
    std::uint8_t middle_offset, right_offset, middle_ring, middle_window, right_ring, right_window;
};

// The choices for one pair of middle and right rotors, and their schedules: middle_steps[s][i]
// and left_steps[s][i] are the moves of the middle and left rotors by key press i, right_steps[i]
// those of the right rotor, each modulo 26 (each press moves the windows before its letter goes
// through).
struct mr_plan {
    std::vector<mr_entry> entries;
    std::vector<std::vector<std::uint8_t>> middle_steps, left_steps;
    std::vector<std::uint8_t> right_steps;
};

// The plan for the middle and right rotors of a wheel order, for a message of `length` letters:
// every distinct schedule and pair of offsets that the allowed rings and windows of the middle
// (rings_m, windows_m) and right rotor give, smallest rings and windows first.
[[nodiscard]] mr_plan plan_middle_right(const wheel_order& order, std::uint32_t rings_m,
                                        std::uint32_t rings_r, std::uint32_t windows_m,
                                        std::uint32_t windows_r, std::size_t length);
}  // namespace zelvok::search
