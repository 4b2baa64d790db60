#include "zelvok/block_cipher.h"

#include "kernel.h"  // beside this file: the library sees only include/ and its own folder
#include "zelvok/cipher.h"

#include <algorithm>
#include <cstdlib>

namespace zelvok {
using namespace detail;

bool kernel_supported(kernel k)
{
    switch (k) {
    case kernel::scalar:
        return true;
#if defined(__x86_64__) || defined(__i386__)
    case kernel::sse41:
        return __builtin_cpu_supports("sse4.1") && __builtin_cpu_supports("popcnt");
    case kernel::avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
#else
    case kernel::sse41:
    case kernel::avx2:
        return false;
#endif
    }
    return false;
}

kernel best_kernel()
{
    // Asked again each time rather than kept: the library holds no state of its own, and the
    // answer is a read of what the C runtime found at start-up.
    if (kernel_supported(kernel::avx2))
        return kernel::avx2;
    if (kernel_supported(kernel::sse41))
        return kernel::sse41;
    return kernel::scalar;
}

const char* kernel_name(kernel k)
{
    switch (k) {
    case kernel::scalar:
        return "scalar";
    case kernel::sse41:
        return "sse4.1";
    case kernel::avx2:
        return "avx2";
    }
    return "?";
}

std::uint64_t count_letters(std::span<const unsigned char> data)
{
#if defined(__x86_64__) || defined(__i386__)
    if (kernel_supported(kernel::avx2))
        return count_avx2(data.data(), data.size());
#endif
    return count_scalar(data.data(), data.size());
}

block_cipher::block_cipher(const machine& setting, kernel k)
    : setting_(setting), kernel_(kernel_supported(k) ? k : best_kernel())
{
}

void block_cipher::release::operator()(std::uint8_t* memory) const noexcept { std::free(memory); }

namespace {
// 1 + the press that first left the windows, by windows, while the period is not yet known.
std::uint16_t* seen(std::uint8_t* timeline)
{
    return reinterpret_cast<std::uint16_t*>(timeline + 4 * timeline_size);
}
constexpr std::size_t timeline_bytes = 4 * timeline_size + 2 * period_limit;
}  // namespace

// The tables are made when the first byte comes, so that a run on empty input pays nothing.
// Without the memory for them, the cipher goes on through encipher_char.
bool block_cipher::prepare()
{
    if (out_of_memory_)
        return false;
    // The rows' pages are touched only as their presses come up.
    timeline_.reset(static_cast<std::uint8_t*>(std::calloc(timeline_bytes, 1)));
    if (kernel_ == kernel::scalar)
        rows_.reset(static_cast<std::uint8_t*>(std::malloc(timeline_size * row_size)));
    if (!timeline_ || (kernel_ == kernel::scalar && !rows_)) {
        out_of_memory_ = true;
        by_key_ = setting();
        timeline_.reset();
        rows_.reset();
        return false;
    }

    auto table = [this](std::size_t i) { return wheels_.data() + i * table_size; };
    const rotor_spec& right = wheel_in(setting_, 4);
    const rotor_spec& middle = wheel_in(setting_, 3);
    for (std::size_t x = 0; x < 26; ++x) {
        table(plug)[x] = setting_.plugboard[x];
        table(right_forward)[x] = right.forward[x];
        table(right_inverse)[x] = right.inverse[x];
        table(middle_forward)[x] = middle.forward[x];
        table(middle_inverse)[x] = middle.inverse[x];
    }
    constexpr std::array<int, 5> slots = {2, 1, 0, 1, 2};
    for (int window = 0; window < 26; ++window) {
        std::array<std::uint8_t, 5> position = setting_.position;
        position[2] = static_cast<std::uint8_t>(window);
        std::uint8_t* core = table(first_core + static_cast<std::size_t>(window));
        for (int x = 0; x < 26; ++x) {
            int signal = x;
            for (std::size_t i = 0; i < slots.size(); ++i) {
                auto slot = static_cast<std::size_t>(slots[i]);
                const rotor_spec& wheel = wheel_in(setting_, slots[i]);
                signal = through_slot(setting_.ring[slot], position[slot],
                                      i < 3 ? wheel.forward : wheel.inverse, signal);
            }
            core[x] = static_cast<std::uint8_t>(signal);
        }
    }
    // From the setting on: a cipher moved from keeps its press count, and builds again.
    last_ = setting_.position;
    built_ = rows_built_ = period_end_ = period_length_ = 0;
    return true;
}

// Adds presses to the timeline until it holds the given number or the period is known.
void block_cipher::extend(std::uint32_t wanted)
{
    std::uint8_t* timeline = timeline_.get();
    std::uint16_t* first = seen(timeline);
    while (period_end_ == 0 && built_ < wanted) {
        step_rotors(setting_, last_);
        std::size_t code = (last_[2] * 26u + last_[3]) * 26u + last_[4];
        if (first[code] != 0) {
            // From here on the presses repeat those from the first sight of these windows.
            std::uint32_t start = first[code] - 1u;
            period_end_ = built_;
            period_length_ = built_ - start;
            for (std::uint32_t k = 0; k < timeline_pad; ++k)
                for (std::size_t a = 0; a < 4; ++a)
                    timeline[a * timeline_size + built_ + k] =
                        timeline[a * timeline_size + start + k % period_length_];
            built_ += timeline_pad;
            return;
        }
        first[code] = static_cast<std::uint16_t>(built_ + 1);
        unsigned right = (last_[4] + 26u - setting_.ring[4]) % 26u;
        unsigned middle = (last_[3] + 26u - setting_.ring[3]) % 26u;
        timeline[right_offset * timeline_size + built_] = static_cast<std::uint8_t>(right);
        timeline[gap * timeline_size + built_] =
            static_cast<std::uint8_t>(add26(middle, 26 - right));
        timeline[middle_offset * timeline_size + built_] = static_cast<std::uint8_t>(middle);
        timeline[left_window * timeline_size + built_] = last_[2];
        ++built_;
    }
}

// Takes whole periods off the press count, keeping it past the period's first press.
void block_cipher::fold()
{
    if (period_end_ != 0 && press_ > period_end_)
        press_ -= (press_ - period_end_ + period_length_ - 1) / period_length_ * period_length_;
}

void block_cipher::build_rows(std::uint32_t wanted)
{
    if (rows_built_ >= wanted)
        return;
    const std::uint8_t* w = wheels_.data();
    auto at = [w](std::size_t table, unsigned i) -> unsigned { return w[table * table_size + i]; };
    // The middle rotor there and back through the core, made again only when the middle or
    // left rotor has moved: once in 26 presses at most.
    std::array<std::uint8_t, 26> middle{};
    unsigned middle_for = ~0u;
    for (std::uint32_t press = rows_built_; press < wanted; ++press) {
        const std::uint8_t* t = timeline_.get() + press;
        unsigned o = t[right_offset * timeline_size], g = t[gap * timeline_size];
        unsigned m = t[middle_offset * timeline_size], left = t[left_window * timeline_size];
        if (m * 26 + left != middle_for) {
            middle_for = m * 26 + left;
            for (unsigned x = 0; x < 26; ++x) {
                unsigned s = at(first_core + left, add26(at(middle_forward, x), 26 - m));
                middle[x] = static_cast<std::uint8_t>(at(middle_inverse, add26(s, m)));
            }
        }
        std::uint8_t* row = rows_.get() + std::size_t{press} * row_size;
        for (unsigned x = 0; x < 26; ++x) {
            unsigned s = at(right_forward, add26(at(plug, x), o));
            s = middle[add26(s, g)];
            s = at(right_inverse, add26(s, 26 - g));
            s = at(plug, add26(s, 26 - o));
            row[x] = static_cast<std::uint8_t>(('A' + x) ^ ('A' + s));
        }
        row[26] = 0;
    }
    rows_built_ = wanted;
}

void block_cipher::encipher(std::span<unsigned char> block)
{
    if (block.empty())
        return;
    if (!timeline_ && !prepare()) {
        for (unsigned char& byte : block)
            byte = static_cast<unsigned char>(encipher_char(by_key_, byte));
        return;
    }
    unsigned char* data = block.data();
    std::size_t left = block.size();
    while (left > 0) {
        fold();
        extend(press_ + static_cast<std::uint32_t>(std::min<std::size_t>(left, 4096)));
        // Each byte is at most one press, so n bytes stay within the timeline.
        std::size_t n = std::min<std::size_t>(left, built_ - press_);
        kernel_view view{wheels_.data(), timeline_.get(), rows_.get()};
        switch (kernel_) {
#if defined(__x86_64__) || defined(__i386__)
        case kernel::avx2:
            press_ = encipher_avx2(view, data, n, press_);
            break;
        case kernel::sse41:
            press_ = encipher_sse41(view, data, n, press_);
            break;
#endif
        default:
            build_rows(press_ + static_cast<std::uint32_t>(n));
            press_ = encipher_scalar(view, data, n, press_);
            break;
        }
        data += n;
        left -= n;
    }
}

void block_cipher::seek(std::uint64_t presses)
{
    if (!timeline_ && !prepare()) {
        // Past the longest lead-in, the windows go round a period: measure it and skip whole
        // periods.
        by_key_ = setting_;
        std::uint64_t left = presses;
        if (left > 2 * period_limit) {
            for (std::size_t i = 0; i < period_limit; ++i)
                step_rotors(by_key_, by_key_.position);
            const std::array<std::uint8_t, 5> mark = by_key_.position;
            std::uint64_t length = 0;
            do {
                step_rotors(by_key_, by_key_.position);
                ++length;
            } while (by_key_.position != mark);
            left = (presses - period_limit - length) % length;
        }
        for (; left > 0; --left)
            step_rotors(by_key_, by_key_.position);
        return;
    }
    if (presses <= built_) {
        press_ = static_cast<std::uint32_t>(presses);
        return;
    }
    extend(period_limit + 1);  // stops at the end of the period, which is then known
    std::uint64_t over = presses - period_end_;
    press_ = static_cast<std::uint32_t>(presses - (over + period_length_ - 1) / period_length_ *
                                                      period_length_);
}

machine block_cipher::setting() const
{
    if (out_of_memory_)
        return by_key_;
    machine now = setting_;
    if (press_ > 0) {
        const std::uint8_t* t = timeline_.get() + (press_ - 1);
        now.position[2] = t[left_window * timeline_size];
        now.position[3] =
            static_cast<std::uint8_t>((t[middle_offset * timeline_size] + setting_.ring[3]) % 26);
        now.position[4] =
            static_cast<std::uint8_t>((t[right_offset * timeline_size] + setting_.ring[4]) % 26);
    }
    return now;
}
}  // namespace zelvok
