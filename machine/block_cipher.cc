#include "zelvok/block_cipher.h"

#include "zelvok/cipher.h"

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
}  // namespace

block_cipher::block_cipher(const machine& setting)
    : right_notches_(wheel_in(setting, 4).notch_bits |
                     std::uint64_t{wheel_in(setting, 4).notch_bits} << 26),
      middle_notches_(wheel_in(setting, 3).notch_bits), before_(setting.position),
      after_(setting.position), setting_(setting)
{
    const rotor_spec& right = wheel_in(setting, 4);
    int ring = setting.ring[4];
    const letter_table& board = setting.plugboard;
    for (int window = 0; window < 26; ++window) {
        row& in = in_[window];
        row& out = out_[window];
        in.fill(other);
        out.fill(other);
        for (std::size_t x = 0; x < board.size(); ++x) {
            in[x] = static_cast<std::uint8_t>(through_slot(ring, window, right.forward, board[x]));
            out[x] = board[static_cast<std::size_t>(
                through_slot(ring, window, right.inverse, static_cast<int>(x)))];
        }
        in_[window + 26] = in;  // a run that passes Z goes on from A
        out_[window + 26] = out;
    }
    start_run();
}

const block_cipher::row& block_cipher::slow_path(int middle, int left)
{
    std::size_t key = static_cast<std::size_t>(middle * 26 + left);
    row& path = slow_[key];
    if (built_[key])
        return path;
    const std::array<int, 7> slots = {3, 2, 1, 0, 1, 2, 3};
    std::array<int, 5> window = {setting_.position[0], setting_.position[1], left, middle, 0};
    path.fill(other);
    for (int x = 0; x < 26; ++x) {
        int signal = x;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            const rotor_spec& wheel = wheel_in(setting_, slots[i]);
            auto slot = static_cast<std::size_t>(slots[i]);
            signal = through_slot(setting_.ring[slot], window[slot],
                                  i < 4 ? wheel.forward : wheel.inverse, signal);
        }
        path[x] = static_cast<std::uint8_t>(signal);
    }
    built_[key] = true;
    return path;
}

std::array<std::uint8_t, 5> block_cipher::windows() const
{
    if (done_ == 0)
        return before_;
    std::array<std::uint8_t, 5> now = after_;
    now[4] = static_cast<std::uint8_t>((after_[4] + done_ - 1) % 26);
    return now;
}

void block_cipher::start_run()
{
    // The first key press of the run is made here, before its letter is seen: should the
    // input end first, windows() still answers with the positions from before it.
    before_ = windows();
    after_ = before_;
    step_rotors(setting_, after_);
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

machine block_cipher::setting() const
{
    machine now = setting_;
    now.position = windows();
    return now;
}

void block_cipher::encipher(std::span<unsigned char> block)
{
    unsigned char* data = block.data();
    unsigned char* end = data + block.size();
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
}
}  // namespace zelvok
