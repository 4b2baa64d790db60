// The AVX2 kernel: 32 bytes at a time, each lane running its letter's path in registers.
//
// Every function here carries the target attribute, so that the rest of the program stays
// plain x86-64; the block cipher calls in only when the processor has the instructions.
#include "kernel.h"  // beside this file: the library sees only include/ and its own folder

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define ZELVOK_AVX2 __attribute__((target("avx2,popcnt")))
#define ZELVOK_AVX2_INLINE __attribute__((target("avx2,popcnt"), always_inline)) inline

namespace zelvok::detail {
namespace {
// A 26-entry table as two 16-byte halves, the upper one XORed with the lower: the lower half
// looked up by s and the upper by s - 16 (nothing below 16, whose top bit is then set) XOR
// to entry s for every s in 0..25.
struct lut {
    __m256i low, high;
};

ZELVOK_AVX2_INLINE lut load_lut(const std::uint8_t* table)
{
    __m256i low =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
    __m256i high =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16)));
    return {low, _mm256_xor_si256(low, high)};
}

ZELVOK_AVX2_INLINE __m256i look_up(const lut& t, __m256i s)
{
    __m256i low = _mm256_shuffle_epi8(t.low, s);
    __m256i high = _mm256_shuffle_epi8(t.high, _mm256_sub_epi8(s, _mm256_set1_epi8(16)));
    return _mm256_xor_si256(low, high);
}

// a + b mod 26 for a, b in 0..25: below 26 the subtraction wraps to 230 or more.
ZELVOK_AVX2_INLINE __m256i add26(__m256i a, __m256i b)
{
    __m256i s = _mm256_add_epi8(a, b);
    return _mm256_min_epu8(s, _mm256_sub_epi8(s, _mm256_set1_epi8(26)));
}

// a - b mod 26 for a, b in 0..25: below 0 the difference wraps to 230 or more, and adding 26
// brings it back under 26.
ZELVOK_AVX2_INLINE __m256i sub26(__m256i a, __m256i b)
{
    __m256i d = _mm256_sub_epi8(a, b);
    return _mm256_min_epu8(d, _mm256_add_epi8(d, _mm256_set1_epi8(26)));
}

// The bytes of a timeline array for the presses of each lane: the lower half from press on,
// the upper from the first press after the lower half's letters, each picked by the lane's
// count of letters before it in its half.
ZELVOK_AVX2_INLINE __m256i by_lane(const std::uint8_t* array, std::uint32_t press,
                                   unsigned lower_letters, __m256i before)
{
    __m256i pair =
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(array + press)));
    pair = _mm256_inserti128_si256(
        pair, _mm_loadu_si128(reinterpret_cast<const __m128i*>(array + press + lower_letters)), 1);
    return _mm256_shuffle_epi8(pair, before);
}

struct wheels {
    lut plug, right_forward, middle_forward, middle_inverse, right_inverse;
};

constexpr int group = 4;  // blocks in flight at once: the path is long, the loop-carried part short

// Enciphers count blocks of 32 bytes (1..group), their operations interleaved.
template <int count, bool plugged>
ZELVOK_AVX2_INLINE std::uint32_t blocks(const kernel_view& view, const wheels& w,
                                        unsigned char* data, std::uint32_t press)
{
    const std::uint8_t* timeline = view.timeline;
    __m256i byte[count], letter[count], index[count], before[count];
    std::uint32_t start[count];
    unsigned lower[count];
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k) {
        byte[k] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + 32 * k));
        index[k] =
            _mm256_sub_epi8(_mm256_or_si256(byte[k], _mm256_set1_epi8(32)), _mm256_set1_epi8('a'));
        letter[k] = _mm256_cmpeq_epi8(_mm256_min_epu8(index[k], _mm256_set1_epi8(25)), index[k]);
        auto bits = static_cast<unsigned>(_mm256_movemask_epi8(letter[k]));
        start[k] = press;
        lower[k] = static_cast<unsigned>(__builtin_popcount(bits & 0xffffu));
        press += static_cast<unsigned>(__builtin_popcount(bits));
        // Letters up to and including each lane within its half, negated (a letter is -1),
        // then complemented: the letters before a letter's lane.
        __m256i sum = letter[k];
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 1));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 2));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 4));
        sum = _mm256_add_epi8(sum, _mm256_slli_si256(sum, 8));
        before[k] = _mm256_xor_si256(sum, _mm256_set1_epi8(-1));
    }
    // Each step of the path for every block before the next step, so that the blocks' long
    // chains of look-ups overlap.
    __m256i right[count], gap_[count], middle[count], s[count];
    const std::uint8_t* left = timeline + left_window * timeline_size;
#pragma GCC unroll 4
    for (int k = 0; k < count; ++k) {
        right[k] = by_lane(timeline + right_offset * timeline_size, start[k], lower[k], before[k]);
        gap_[k] = by_lane(timeline + gap * timeline_size, start[k], lower[k], before[k]);
        middle[k] =
            by_lane(timeline + middle_offset * timeline_size, start[k], lower[k], before[k]);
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
        __m256i in = sub26(s[k], middle[k]);
        s[k] = look_up(load_lut(view.wheels + (first_core + first) * table_size), in);
        if (last != first) {
            __m256i moved = _mm256_cmpeq_epi8(by_lane(left, start[k], lower[k], before[k]),
                                              _mm256_set1_epi8(static_cast<char>(last)));
            s[k] = _mm256_blendv_epi8(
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
        __m256i out = _mm256_add_epi8(s[k], _mm256_sub_epi8(byte[k], index[k]));
        out = _mm256_blendv_epi8(byte[k], out, letter[k]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(data + 32 * k), out);
    }
    return press;
}
template <bool plugged>
ZELVOK_AVX2_INLINE std::uint32_t run(const kernel_view& view, const wheels& w, unsigned char* data,
                                     std::size_t size, std::uint32_t press)
{
    for (; size >= 32 * group; data += 32 * group, size -= 32 * group)
        press = blocks<group, plugged>(view, w, data, press);
    for (; size >= 32; data += 32, size -= 32)
        press = blocks<1, plugged>(view, w, data, press);
    if (size > 0) {
        // The last few bytes go through a block of zeros, which are no letters.
        alignas(32) unsigned char tail[32] = {};
        for (std::size_t i = 0; i < size; ++i)
            tail[i] = data[i];
        press = blocks<1, plugged>(view, w, tail, press);
        for (std::size_t i = 0; i < size; ++i)
            data[i] = tail[i];
    }
    return press;
}
}  // namespace

ZELVOK_AVX2 std::uint32_t encipher_avx2(const kernel_view& view, unsigned char* data,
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

ZELVOK_AVX2 std::uint64_t count_avx2(const unsigned char* data, std::size_t size)
{
    std::uint64_t letters = 0;
    for (; size >= 32; data += 32, size -= 32) {
        __m256i byte = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data));
        __m256i index =
            _mm256_sub_epi8(_mm256_or_si256(byte, _mm256_set1_epi8(32)), _mm256_set1_epi8('a'));
        __m256i letter = _mm256_cmpeq_epi8(_mm256_min_epu8(index, _mm256_set1_epi8(25)), index);
        letters += static_cast<unsigned>(
            __builtin_popcount(static_cast<unsigned>(_mm256_movemask_epi8(letter))));
    }
    return letters + count_scalar(data, size);
}
}  // namespace zelvok::detail
#endif
