#include "machine/stream_cipher.h"

#include "machine/cipher.h"

#include <algorithm>
#include <bit>

namespace zelvok {
namespace {
// Every byte runs through the same three look-ups, with no test of whether it is a letter: a
// letter's index is 0..25, any other byte's is 26, which every table maps to 26 again. Adding
// the byte's offset then gives the letter in the byte's case, or the byte itself.
constexpr std::uint8_t other = 26;

struct byte_classes {
    std::array<std::uint8_t, 256> index{}, offset{}, is_letter{};
};

constexpr byte_classes make_classes()
{
    byte_classes classes;
    for (int c = 0; c < 256; ++c) {
        int i = letter_index(c);
        classes.index[c] = static_cast<std::uint8_t>(i < 0 ? other : i);
        classes.offset[c] = static_cast<std::uint8_t>(i < 0 ? c - other : c - i);
        classes.is_letter[c] = i >= 0;
    }
    return classes;
}
constexpr byte_classes classes = make_classes();
static_assert(classes.index['q'] == 16 && classes.offset['q'] == 'a' &&
              classes.index['@'] == other &&
              static_cast<std::uint8_t>(other + classes.offset['@']) == '@');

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
    for (int window = 0; window < 26; ++window) {
        row& in = in_[window];
        row& out = out_[window];
        in.fill(other);
        out.fill(other);
        for (std::size_t x = 0; x < board.size(); ++x) {
            in[x] = static_cast<std::uint8_t>(through_slot(right, window, right.forward, board[x]));
            out[x] = board[through_slot(right, window, right.inverse, static_cast<int>(x))];
        }
        in_[window + 26] = in;  // a run that passes Z goes on from A
        out_[window + 26] = out;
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
    path.fill(other);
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
    unsigned char* end = data + size;
    while (data != end) {
        // Each byte is at most one letter, so the next (length_ - done_) bytes cannot run past
        // the end of the run; the state sits in locals, which stores to data cannot alias.
        unsigned done = done_;
        std::size_t span =
            std::min<std::size_t>(length_ - done, static_cast<std::size_t>(end - data));
        const row* in = &in_[after_[4]];
        const row* out = &out_[after_[4]];
        const row& slow = *slow_now_;
        for (unsigned char* stop = data + span; data != stop; ++data) {
            unsigned c = *data;
            unsigned e = out[done][slow[in[done][classes.index[c]]]];
            *data = static_cast<unsigned char>(e + classes.offset[c]);
            done += classes.is_letter[c];
        }
        done_ = done;
        if (done_ == length_)
            start_run();
    }
    machine_state.position = windows();
}
}  // namespace zelvok
