#include "machine/stream_cipher.h"

#include "machine/cipher.h"

#include <algorithm>
#include <bit>

namespace zelvok {
namespace {
std::uint32_t notch_bits(int slot)
{
    std::uint32_t bits = 0;
    for (char letter : rotor_catalogue[machine_state.slot[slot]].notches)
        bits |= 1u << (letter - 'A');
    return bits;
}
}  // namespace

stream_cipher::stream_cipher()
    : right_notches_(notch_bits(4) | std::uint64_t{notch_bits(4)} << 26),
      middle_notches_(notch_bits(3)), before_(machine_state.position),
      after_(machine_state.position)
{
    const rotor_spec& right = rotor_catalogue[machine_state.slot[4]];
    const letter_table& board = machine_state.plugboard;
    for (std::size_t window = 0; window < in_.size(); ++window) {
        in_[window].fill(0);
        out_[window].fill(0);
        for (std::size_t x = 0; x < board.size(); ++x) {
            int w = static_cast<int>(window % 26);
            in_[window][x] =
                static_cast<std::uint8_t>(through_slot(right, w, right.forward, board[x]));
            out_[window][x] = board[through_slot(right, w, right.inverse, static_cast<int>(x))];
        }
    }
    start_run();
}

const stream_cipher::row& stream_cipher::slow_path(int middle, int left)
{
    std::size_t key = static_cast<std::size_t>(middle * 26 + left);
    row& path = slow_[key];
    if (built_[key])
        return path;
    const std::array<int, 7> slots = {3, 2, 1, 0, 1, 2, 3};
    std::array<int, 5> window = {machine_state.position[0], machine_state.position[1], left, middle,
                                 0};
    path.fill(0);
    for (int x = 0; x < 26; ++x) {
        int signal = x;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const rotor_spec& wheel = rotor_catalogue[machine_state.slot[slots[i]]];
            signal = through_slot(wheel, window[slots[i]], i < 4 ? wheel.forward : wheel.inverse,
                                  signal);
        }
        path[x] = static_cast<std::uint8_t>(signal);
    }
    built_[key] = true;
    return path;
}

std::array<std::uint8_t, 5> stream_cipher::windows() const
{
    if (done_ == 0)
        return before_;
    std::array<std::uint8_t, 5> now = after_;
    now[4] = static_cast<std::uint8_t>((after_[4] + done_ - 1) % 26);
    return now;
}

void stream_cipher::start_run()
{
    // The first key press of the run is made here, before its letter is seen: should the
    // input end first, windows() still answers with the positions from before it.
    before_ = windows();
    after_ = before_;
    step_rotors(after_);
    // The run goes on while no key press moves the middle rotor: none at all when the middle
    // rotor stands on its notch (it steps again at once), else until the right one reaches its.
    if (middle_notches_ >> after_[3] & 1u)
        length_ = 1;
    else if (std::uint64_t ahead = right_notches_ >> after_[4]; ahead != 0)
        length_ = 1 + std::min(std::countr_zero(ahead), 25);
    else
        length_ = 26;
    slow_now_ = &slow_path(after_[3], after_[2]);
    done_ = 0;
}

void stream_cipher::encipher(unsigned char* data, std::size_t size)
{
    for (std::size_t k = 0; k < size; ++k) {
        unsigned c = data[k];
        unsigned u = (c | 32u) - 'a';  // 0..25 for exactly the 52 ASCII letters
        unsigned letter = u < 26u;
        unsigned window = after_[4] + done_;
        unsigned out = out_[window][(*slow_now_)[in_[window][u & 31u]]];
        data[k] = static_cast<unsigned char>(letter ? out + 'A' + (c & 32u) : c);
        done_ += letter;
        if (done_ == length_)
            start_run();
    }
    machine_state.position = windows();
}
}  // namespace zelvok
