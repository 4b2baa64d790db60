#include "zelvok/block_cipher.h"

#include "machine/test_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace zelvok {
namespace {
// A random complete setting, leaning to the hard cases: two-notch rotors, the middle rotor on
// its notch (a double step on the very first letter), the right one on its, many plug pairs.
machine random_setting(std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::array<std::uint8_t, 8> rotors = {0, 1, 2, 3, 4, 5, 6, 7};
    std::shuffle(rotors.begin(), rotors.end(), rng);
    if (pick(0, 1))  // VI, VII or VIII as middle and right rotor
        std::sort(rotors.begin(), rotors.end(), [](int a, int b) { return a > b; });
    machine m = start_machine;
    m.slot = {static_cast<std::uint8_t>(pick(first_reflector, last_reflector)),
              static_cast<std::uint8_t>(pick(first_greek, last_greek)), rotors[0], rotors[1],
              rotors[2]};
    for (std::size_t i = 1; i < 5; ++i) {
        m.ring[i] = static_cast<std::uint8_t>(pick(0, 25));
        m.position[i] = static_cast<std::uint8_t>(pick(0, 25));
    }
    for (int slot : {3, 4})
        if (pick(0, 2) == 0)
            m.position[static_cast<std::size_t>(slot)] =
                static_cast<std::uint8_t>(wheel_in(m, slot).notches[0] - 'A');
    std::array<std::uint8_t, 26> letters;
    std::iota(letters.begin(), letters.end(), 0);
    std::shuffle(letters.begin(), letters.end(), rng);
    for (int p = pick(0, 13), i = 0; i < p; ++i) {
        m.plugboard[letters[2 * i]] = letters[2 * i + 1];
        m.plugboard[letters[2 * i + 1]] = letters[2 * i];
    }
    return m;
}

// Mostly letters of both cases, and every other byte value among them.
std::vector<unsigned char> random_bytes(std::mt19937& rng, std::size_t size)
{
    std::vector<unsigned char> bytes(size);
    for (auto& byte : bytes) {
        unsigned r = rng() % 100;
        byte = static_cast<unsigned char>(r < 45   ? 'A' + rng() % 26
                                          : r < 85 ? 'a' + rng() % 26
                                                   : rng() % 256);
    }
    return bytes;
}

std::vector<kernel> supported_kernels()
{
    std::vector<kernel> kernels;
    for (kernel k : all_kernels)
        if (kernel_supported(k))
            kernels.push_back(k);
    return kernels;
}

TEST(BlockCipher, EveryKernelMatchesTheKeyPressPastAWholePeriod)
{
    std::mt19937 rng(20261223);
    for (int round = 0; round < 24; ++round) {
        const machine start = random_setting(rng);
        // More letters than the longest period, so that the windows come round again.
        const std::vector<unsigned char> input = random_bytes(rng, 24000 + rng() % 97);
        // Uneven blocks, empty and single bytes included, so that every kernel's tail and the
        // period's end fall anywhere in a block.
        std::vector<std::size_t> cuts = {0};
        while (cuts.back() < input.size()) {
            std::size_t n = rng() % 4 == 0 ? rng() % 3 : rng() % 3000;
            cuts.push_back(std::min(cuts.back() + n, input.size()));
        }
        std::vector<unsigned char> expected = input;
        std::vector<std::array<std::uint8_t, 5>> windows;  // after each block
        machine m = start;
        for (std::size_t b = 1; b < cuts.size(); ++b) {
            for (std::size_t i = cuts[b - 1]; i < cuts[b]; ++i)
                expected[i] = static_cast<unsigned char>(encipher_char(m, expected[i]));
            windows.push_back(m.position);
        }
        for (kernel k : supported_kernels()) {
            block_cipher cipher(start, k);
            ASSERT_EQ(cipher.kernel_used(), k);
            std::vector<unsigned char> got = input;
            for (std::size_t b = 1; b < cuts.size(); ++b) {
                cipher.encipher(std::span(got.data() + cuts[b - 1], cuts[b] - cuts[b - 1]));
                ASSERT_EQ(cipher.setting().position, windows[b - 1])
                    << kernel_name(k) << ", round " << round << ", block " << b;
            }
            ASSERT_EQ(got, expected) << kernel_name(k) << ", round " << round;
            machine end = start;
            end.position = windows.back();
            EXPECT_EQ(cipher.setting(), end);
        }
    }
}

TEST(BlockCipher, SeekGoesWhereThatManyPressesLeaveTheWindows)
{
    std::mt19937 rng(1942);
    for (int round = 0; round < 12; ++round) {
        const machine start = random_setting(rng);
        // Press counts before, at and past the end of a period, up to many periods on.
        std::vector<std::uint64_t> counts = {0, 1, 2, 3, 16899, 16900, 16901, 16902, 4056, 4057};
        for (int i = 0; i < 6; ++i)
            counts.push_back(rng() % 200000);
        std::sort(counts.begin(), counts.end());
        const std::vector<unsigned char> input = random_bytes(rng, 700);
        for (kernel k : supported_kernels()) {
            block_cipher cipher(start, k);
            machine m = start;
            std::uint64_t made = 0;
            for (std::uint64_t count : counts) {
                for (; made < count; ++made)
                    step_rotors(m, m.position);
                cipher.seek(count);
                ASSERT_EQ(cipher.setting(), m) << kernel_name(k) << " at " << count;
                std::vector<unsigned char> got = input, expected = input;
                machine after = m;
                for (auto& byte : expected)
                    byte = static_cast<unsigned char>(encipher_char(after, byte));
                cipher.encipher(got);
                ASSERT_EQ(got, expected) << kernel_name(k) << " at " << count;
                EXPECT_EQ(cipher.setting(), after);
            }
        }
    }
}

TEST(BlockCipher, InputWithoutLettersLeavesTheWindows)
{
    machine m = start_machine;
    m.position = {0, 0, 0, 4, 21};  // AAEV: II and III both on their notches
    for (kernel k : supported_kernels()) {
        block_cipher cipher(m, k);
        std::vector<unsigned char> bytes(100, '1');
        bytes[7] = 0;
        bytes[50] = 200;
        bytes[99] = '\n';
        const std::vector<unsigned char> before = bytes;
        cipher.encipher(bytes);
        EXPECT_EQ(bytes, before) << kernel_name(k);
        EXPECT_EQ(cipher.setting(), m) << kernel_name(k);
        unsigned char a = 'A';
        cipher.encipher(std::span(&a, 1));
        EXPECT_EQ(cipher.setting().position, (std::array<std::uint8_t, 5>{0, 0, 1, 5, 22}));
    }
}

TEST(BlockCipher, ReadsOnlyTheSettingItWasMadeWith)
{
    machine m = test::keyed("b Beta II IV I 01 01 01 22 VJNA AT BL");
    std::vector<unsigned char> text(200, 'A');
    machine reference = m;
    std::vector<unsigned char> expected = text;
    for (auto& byte : expected)
        byte = static_cast<unsigned char>(encipher_char(reference, byte));
    block_cipher cipher(m);
    m.position[1] = 5;  // changing the machine afterwards changes nothing of the cipher's
    m.plugboard = identity_board();
    cipher.encipher(text);
    EXPECT_EQ(text, expected);
}

TEST(BlockCipher, MovesWithItsWindows)
{
    std::mt19937 rng(3);
    const machine start = random_setting(rng);
    const std::vector<unsigned char> text = random_bytes(rng, 30000);
    std::vector<unsigned char> expected = text;
    machine m = start;
    for (auto& byte : expected)
        byte = static_cast<unsigned char>(encipher_char(m, byte));
    for (kernel k : supported_kernels()) {
        std::vector<unsigned char> got = text, again = text;
        block_cipher first(start, k);
        first.encipher(std::span(got.data(), 20000));
        block_cipher second = std::move(first);
        second.encipher(std::span(got.data() + 20000, 10000));
        EXPECT_TRUE(got == expected) << kernel_name(k);
        // The one moved from goes on from where it was, its tables made anew.
        first.encipher(std::span(again.data() + 20000, 10000));
        EXPECT_TRUE(std::equal(again.begin() + 20000, again.end(), expected.begin() + 20000))
            << kernel_name(k);
    }
}

TEST(BlockCipher, TwoInTwoThreadsGiveWhatEachGivesAlone)
{
    std::mt19937 rng(7);
    const machine settings[2] = {random_setting(rng), random_setting(rng)};
    const std::vector<unsigned char> input = random_bytes(rng, 1 << 18);
    std::vector<unsigned char> alone[2], together[2];
    for (int i = 0; i < 2; ++i) {
        alone[i] = input;
        block_cipher(settings[i]).encipher(alone[i]);
        together[i] = input;
    }
    std::thread other([&] { block_cipher(settings[1]).encipher(together[1]); });
    block_cipher(settings[0]).encipher(together[0]);
    other.join();
    EXPECT_EQ(together[0], alone[0]);
    EXPECT_EQ(together[1], alone[1]);
    EXPECT_NE(alone[0], alone[1]);
}

TEST(BlockCipher, CountsTheLettersOfEitherCase)
{
    std::vector<unsigned char> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    std::uint64_t letters = 0;
    for (std::size_t size = 0; size <= bytes.size(); size += 37) {
        letters = 0;
        for (std::size_t i = 0; i < size; ++i)
            letters += letter_index(bytes[i]) >= 0;
        EXPECT_EQ(count_letters(std::span(bytes.data(), size)), letters) << size;
    }
    EXPECT_GT(letters, 0u);
}

TEST(BlockCipher, KernelsNameThemselvesAndTheBestIsSupported)
{
    EXPECT_TRUE(kernel_supported(kernel::scalar));
    EXPECT_TRUE(kernel_supported(best_kernel()));
    EXPECT_EQ(std::string(kernel_name(kernel::avx2)), "avx2");
    // A kernel the processor lacks gives way to one it has.
    for (kernel k : all_kernels)
        EXPECT_TRUE(kernel_supported(block_cipher(start_machine, k).kernel_used()));
}
}  // namespace
}  // namespace zelvok
