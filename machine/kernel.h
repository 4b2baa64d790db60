// What the block cipher's kernels read, and the kernels themselves.
#pragma once
#include <cstddef>
#include <cstdint>

namespace zelvok::detail {
// A wheel table is 26 entries padded to 32 bytes. A letter's path at a key press, with o the
// right rotor's offset (window less ring), m the middle rotor's and g = m - o, all mod 26:
//   plugboard, +o, right forward, +g, middle forward, -m, core of the left rotor's window
//   (left, greek, reflector and back), +m, middle inverse, -g, right inverse, -o, plugboard.
constexpr std::size_t table_size = 32;
enum wheel_table : std::size_t {
    plug,
    right_forward,
    middle_forward,
    middle_inverse,
    right_inverse,
    first_core
};

// The timeline holds four arrays of timeline_size bytes, each by press: the right offset, the
// gap g, the middle offset, and the left rotor's window. Entries past the last press built
// may be read (their values are never used), up to timeline_slack past it.
constexpr std::size_t period_limit = 26 * 26 * 26;
constexpr std::size_t timeline_pad = 1024;  // presses kept past the period, as its start again
constexpr std::size_t timeline_slack = 64;
constexpr std::size_t timeline_size = period_limit + timeline_pad + timeline_slack;
enum timeline_array : std::size_t { right_offset, gap, middle_offset, left_window };

constexpr std::size_t row_size = 27;  // scalar rows: by letter index, then 0 for other bytes

struct kernel_view {
    const std::uint8_t* wheels;    // the tables above, table_size apart
    const std::uint8_t* timeline;  // the four arrays, timeline_size apart
    const std::uint8_t* rows;      // row_size a press
};

// Each enciphers size bytes from the given press on and returns the press after the last
// letter; every press up to press + size must be in the timeline (and for the scalar kernel,
// in the rows).
std::uint32_t encipher_scalar(const kernel_view& view, unsigned char* data, std::size_t size,
                              std::uint32_t press);
std::uint64_t count_scalar(const unsigned char* data, std::size_t size);
#if defined(__x86_64__) || defined(__i386__)
std::uint32_t encipher_sse41(const kernel_view& view, unsigned char* data, std::size_t size,
                             std::uint32_t press);
std::uint32_t encipher_avx2(const kernel_view& view, unsigned char* data, std::size_t size,
                            std::uint32_t press);
std::uint64_t count_avx2(const unsigned char* data, std::size_t size);
#endif

// a + b mod 26 for a, b in 0..26.
constexpr unsigned add26(unsigned a, unsigned b)
{
    unsigned s = a + b;
    return s >= 26 ? s - 26 : s;
}
}  // namespace zelvok::detail
