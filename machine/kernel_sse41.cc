// The SSE4.1 kernel: 16 bytes at a time, each lane running its letter's path in registers.
//
// Every function here carries the target attribute, so that the rest of the program stays
// plain x86-64; the block cipher calls in only when the processor has the instructions.
#include "kernel.h"  // beside this file: the library sees only include/ and its own folder

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define ZELVOK_SSE41 __attribute__((target("sse4.1,popcnt")))
#define ZELVOK_SSE41_INLINE __attribute__((target("sse4.1,popcnt"), always_inline)) inline

namespace zelvok::detail {
namespace {
// A 26-entry table as two 16-byte halves, the upper one XORed with the lower: the lower half
// looked up by s and the upper by s - 16 (nothing below 16, whose top bit is then set) XOR
// to entry s for every s in 0..25.
struct lut {
    __m128i low, high;
};

ZELVOK_SSE41_INLINE lut load_lut(const std::uint8_t* table)
{
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16));
    return {low, _mm_xor_si128(low, high)};
}

ZELVOK_SSE41_INLINE __m128i look_up(const lut& t, __m128i s)
{
    __m128i low = _mm_shuffle_epi8(t.low, s);
    __m128i high = _mm_shuffle_epi8(t.high, _mm_sub_epi8(s, _mm_set1_epi8(16)));
    return _mm_xor_si128(low, high);
}

// a + b mod 26 for a, b in 0..25: below 26 the subtraction wraps to 230 or more.
ZELVOK_SSE41_INLINE __m128i add26(__m128i a, __m128i b)
{
    __m128i s = _mm_add_epi8(a, b);
    return _mm_min_epu8(s, _mm_sub_epi8(s, _mm_set1_epi8(26)));
}

// a - b mod 26 for a, b in 0..25: below 0 the difference wraps to 230 or more, and adding 26
// brings it back under 26.
ZELVOK_SSE41_INLINE __m128i sub26(__m128i a, __m128i b)
{
    __m128i d = _mm_sub_epi8(a, b);
    return _mm_min_epu8(d, _mm_add_epi8(d, _mm_set1_epi8(26)));
}

// The bytes of a timeline array for the presses of each lane, picked by the lane's count of
// letters before it.
ZELVOK_SSE41_INLINE __m128i by_lane(const std::uint8_t* array, std::uint32_t press, __m128i before)
{
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(array + press)),
                            before);
}

struct wheels {
    lut plug, right_forward, middle_forward, middle_inverse, right_inverse;
};

constexpr int group = 4;  // blocks in flight at once: the path is long, the loop-carried part short

// Enciphers count blocks of 16 bytes (1..group), their operations interleaved.
template <int count, bool plugged>
ZELVOK_SSE41_INLINE std::uint32_t blocks(const kernel_view& view, const wheels& w,
                                         unsigned char* data, std::uint32_t press)
{
    const std::uint8_t* timeline = view.timeline;
    __m128i byte[count], letter[count], index[count], before[count];
    std::uint32_t start[count];
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k) {
        byte[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * k));
        index[k] = _mm_sub_epi8(_mm_or_si128(byte[k], _mm_set1_epi8(32)), _mm_set1_epi8('a'));
        letter[k] = _mm_cmpeq_epi8(_mm_min_epu8(index[k], _mm_set1_epi8(25)), index[k]);
        auto bits = static_cast<unsigned>(_mm_movemask_epi8(letter[k]));
        start[k] = press;
        press += static_cast<unsigned>(__builtin_popcount(bits));
        // Letters up to and including each lane, negated (a letter is -1),
        // then complemented: the letters before a letter's lane.
        __m128i sum = letter[k];
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 1));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 2));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 4));
        sum = _mm_add_epi8(sum, _mm_slli_si128(sum, 8));
        before[k] = _mm_xor_si128(sum, _mm_set1_epi8(-1));
    }
    // Each step of the path for every block before the next step, so that the blocks' long
    // chains of look-ups overlap.
    __m128i right[count], gap_[count], middle[count], s[count];
    const std::uint8_t* left = timeline + left_window * timeline_size;
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k) {
        right[k] = by_lane(timeline + right_offset * timeline_size, start[k], before[k]);
        gap_[k] = by_lane(timeline + gap * timeline_size, start[k], before[k]);
        middle[k] = by_lane(timeline + middle_offset * timeline_size, start[k], before[k]);
        s[k] = plugged ? look_up(w.plug, index[k]) : index[k];
    }
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k)
        s[k] = look_up(w.right_forward, add26(s[k], right[k]));
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k)
        s[k] = look_up(w.middle_forward, add26(s[k], gap_[k]));
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k) {
        // The left rotor moves at most once in a block: lanes past its move take the new core.
        std::uint32_t end = k + 1 < count ? start[k + 1] : press;
        unsigned first = left[start[k]];
        unsigned last = end > start[k] ? left[end - 1] : first;
        __m128i in = sub26(s[k], middle[k]);
        s[k] = look_up(load_lut(view.wheels + (first_core + first) * table_size), in);
        if (last != first) {
            __m128i moved = _mm_cmpeq_epi8(by_lane(left, start[k], before[k]),
                                           _mm_set1_epi8(static_cast<char>(last)));
            s[k] = _mm_blendv_epi8(
                s[k], look_up(load_lut(view.wheels + (first_core + last) * table_size), in), moved);
        }
    }
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k)
        s[k] = look_up(w.middle_inverse, add26(s[k], middle[k]));
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k)
        s[k] = look_up(w.right_inverse, sub26(s[k], gap_[k]));
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k) {
        s[k] = sub26(s[k], right[k]);
        if (plugged)
            s[k] = look_up(w.plug, s[k]);
        // The letter in the byte's own case (the byte less its index is 'A' or 'a'); any
        // other byte as it was.
        __m128i out = _mm_add_epi8(s[k], _mm_sub_epi8(byte[k], index[k]));
        out = _mm_blendv_epi8(byte[k], out, letter[k]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(data + 16 * k), out);
    }
    return press;
}
template <bool plugged>
ZELVOK_SSE41_INLINE std::uint32_t run(const kernel_view& view, const wheels& w, unsigned char* data,
                                      std::size_t size, std::uint32_t press)
{
    for (; size >= 16 * group; data += 16 * group, size -= 16 * group)
        press = blocks<group, plugged>(view, w, data, press);
    for (; size >= 16; data += 16, size -= 16)
        press = blocks<1, plugged>(view, w, data, press);
    if (size > 0) {
        // The last few bytes go through a block of zeros, which are no letters.
        alignas(16) unsigned char tail[16] = {};
        for (std::size_t i = 0; i < size; ++i)
            tail[i] = data[i];
        press = blocks<1, plugged>(view, w, tail, press);
        for (std::size_t i = 0; i < size; ++i)
            data[i] = tail[i];
    }
    return press;
}
}  // namespace

ZELVOK_SSE41 std::uint32_t encipher_sse41(const kernel_view& view, unsigned char* data,
                                          std::size_t size, std::uint32_t press)
{
    const std::uint8_t* t = view.wheels;
    const wheels w = {load_lut(t + plug * table_size), load_lut(t + right_forward * table_size),
                      load_lut(t + middle_forward * table_size),
                      load_lut(t + middle_inverse * table_size),
                      load_lut(t + right_inverse * table_size)};
    // With nothing plugged, the plugboard's two look-ups are left out.
    bool plugged = false;
    for (unsigned x = 0; x < 26; ++x)
        plugged |= t[plug * table_size + x] != x;
    return plugged ? run<true>(view, w, data, size, press) : run<false>(view, w, data, size, press);
}

}  // namespace zelvok::detail
#endif
