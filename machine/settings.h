// Changing the machine setting from words of text, and printing it as a configuration line.
//
// Each operation draws its words from token_cursor, which the caller has started on a line,
// checks all of them before it writes anything, and returns 1 when it has applied them or 0,
// with the machine untouched, after printing its one-line complaint on standard output.
#pragma once

namespace zelvok {
// Five names: reflector, greek rotor, left, middle and right rotor. Sets their rings to 01
// and every window to A. "Bad rotor setting".
[[nodiscard]] int set_rotors();
// Four ring numbers 1..26 for the greek, left, middle and right rotor; every window goes
// back to A. "Bad ring setting".
[[nodiscard]] int set_rings();
// One word of four letters: the windows of the greek, left, middle and right rotor.
// "Bad formatted bases".
[[nodiscard]] int set_bases();
// Every word left on the line is a pair of letters to plug, over the pairs already there.
// "Bad plugboard setting".
[[nodiscard]] int set_plugs();
// One word: "all", or the letters to free together with their partners.
// "Bad plugboard setting".
[[nodiscard]] int unplug_signals();
// Writes the current setting as one line: rotors, rings, windows and plug pairs.
void print_config();
}  // namespace zelvok
