// The portable kernel: one table row a key press, taken by the byte's letter index.
#include "kernel.h"  // beside this file: the library sees only include/ and its own folder

#include <array>
#include <cstring>

namespace zelvok::detail {
namespace {
// A letter's index in either case, and 26 for any other byte, whose row entry is 0; the row
// moves on by one row for a letter and stays for any other byte. A row entry is the XOR of
// the capital letter and its capital cipher letter, which gives the small letter from a small
// one as well, bit 5 being clear in both capitals.
struct byte_classes {
    std::array<std::uint8_t, 256> index{}, step{};
};
constexpr byte_classes make_classes()
{
    byte_classes classes;
    for (unsigned c = 0; c < 256; ++c) {
        unsigned i = (c | 32u) - 'a';
        bool letter = i < 26;
        classes.index[c] = static_cast<std::uint8_t>(letter ? i : 26);
        classes.step[c] = static_cast<std::uint8_t>(letter ? row_size : 0);
    }
    return classes;
}
constexpr byte_classes classes = make_classes();
}  // namespace

std::uint32_t encipher_scalar(const kernel_view& view, unsigned char* data, std::size_t size,
                              std::uint32_t press)
{
    const std::uint8_t* row = view.rows + std::size_t{press} * row_size;
    // Eight bytes a word: one load and one store for eight bytes, three table reads each.
    for (; size >= 8; data += 8, size -= 8) {
        std::uint64_t word;
        std::memcpy(&word, data, 8);
        std::uint64_t mask = 0;
#pragma GCC unroll 8
        for (unsigned k = 0; k < 64; k += 8) {
            unsigned c = static_cast<unsigned>(word >> k) & 0xffu;
            mask |= std::uint64_t{row[classes.index[c]]} << k;
            row += classes.step[c];
        }
        word ^= mask;
        std::memcpy(data, &word, 8);
    }
    for (; size > 0; ++data, --size) {
        unsigned c = *data;
        *data = static_cast<unsigned char>(c ^ row[classes.index[c]]);
        row += classes.step[c];
    }
    return static_cast<std::uint32_t>(static_cast<std::size_t>(row - view.rows) / row_size);
}

std::uint64_t count_scalar(const unsigned char* data, std::size_t size)
{
    std::uint64_t letters = 0;
    for (std::size_t i = 0; i < size; ++i)
        letters += ((data[i] | 32u) - 'a') < 26u;
    return letters;
}
}  // namespace zelvok::detail
