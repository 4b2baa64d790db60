#include "zelvok/block_cipher.h"

#include "machine/test_machine.h"

#include <algorithm>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

namespace zelvok {
namespace {
// A random complete setting: any wheels, rings, windows (notches included) and plug pairs.
machine random_setting(std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) {
        return static_cast<std::uint8_t>(std::uniform_int_distribution<int>(lo, hi)(rng));
    };
    machine m = start_machine;
    std::array<std::uint8_t, 8> rotors = {0, 1, 2, 3, 4, 5, 6, 7};
    std::shuffle(rotors.begin(), rotors.end(), rng);
    m.slot = {pick(first_reflector, last_reflector), pick(first_greek, last_greek), rotors[0],
              rotors[1], rotors[2]};
    for (std::size_t i = 1; i < 5; ++i) {
        m.ring[i] = pick(0, 25);
        m.position[i] = pick(0, 25);
    }
    if (pick(0, 1)) {  // often a rotor on its notch: a double step on the very first letter
        std::string_view notches = wheel_in(m, 3).notches;
        m.position[3] = static_cast<std::uint8_t>(notches[0] - 'A');
    }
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
std::vector<unsigned char> random_text(std::mt19937& rng, std::size_t size)
{
    std::vector<unsigned char> text(size);
    for (auto& byte : text) {
        int r = static_cast<int>(rng() % 100);
        byte = static_cast<unsigned char>(r < 45   ? 'A' + rng() % 26
                                          : r < 85 ? 'a' + rng() % 26
                                                   : rng() % 256);
    }
    return text;
}

// The bytes through encipher_char, one at a time; m is left where they leave it.
std::vector<unsigned char> by_key_press(machine& m, std::vector<unsigned char> text)
{
    for (auto& byte : text)
        byte = static_cast<unsigned char>(encipher_char(m, byte));
    return text;
}

TEST(BlockCipher, MatchesTheKeyPressOverWholeRotorCycles)
{
    std::mt19937 rng(20261223);
    for (int round = 0; round < 40; ++round) {
        const machine start = random_setting(rng);
        std::vector<unsigned char> input = random_text(rng, 40000 + round * 97);
        machine after = start;
        const std::vector<unsigned char> expected = by_key_press(after, input);

        block_cipher cipher(start);
        // Uneven blocks, empty ones included, so runs of the middle rotor span block ends.
        for (std::size_t at = 0; at < input.size();) {
            std::size_t n = std::min<std::size_t>(rng() % 3000, input.size() - at);
            cipher.encipher(std::span(input.data() + at, n));
            at += n;
        }
        ASSERT_EQ(input, expected) << "round " << round << ": " << format(start);
        ASSERT_EQ(cipher.setting(), after) << "round " << round << ": " << format(start);
    }
}

TEST(BlockCipher, InputWithoutLettersLeavesTheWindows)
{
    machine m = start_machine;
    m.position = {0, 0, 0, 4, 21};  // AAEV: II and III both on their notches
    block_cipher cipher(m);
    std::array<unsigned char, 4> bytes = {'1', '\n', 0, 200};
    cipher.encipher(bytes);
    EXPECT_EQ(bytes, (std::array<unsigned char, 4>{'1', '\n', 0, 200}));
    EXPECT_EQ(test::windows(cipher.setting()), "AAEV");
    std::array<unsigned char, 1> a = {'A'};
    cipher.encipher(a);
    EXPECT_EQ(test::windows(cipher.setting()), "ABFW");
}

TEST(BlockCipher, ReadsOnlyTheSettingItWasMadeWith)
{
    machine m = test::keyed("b Beta II IV I 01 01 01 22 VJNA AT BL");
    std::vector<unsigned char> text(200, 'A');
    machine reference = m;
    const std::vector<unsigned char> expected = by_key_press(reference, text);
    block_cipher cipher(m);
    m.position[1] = 5;  // changing the machine afterwards changes nothing of the cipher's
    m.plugboard = identity_board();
    cipher.encipher(text);
    EXPECT_EQ(text, expected);
}

TEST(BlockCipher, TwoInTwoThreadsGiveWhatEachGivesAlone)
{
    std::mt19937 rng(7);
    const std::array<machine, 2> settings = {random_setting(rng), random_setting(rng)};
    const std::vector<unsigned char> text = random_text(rng, 300000);
    std::array<std::vector<unsigned char>, 2> alone, together;
    for (std::size_t i = 0; i < 2; ++i) {
        machine m = settings[i];
        alone[i] = by_key_press(m, text);
        together[i] = text;
    }
    std::array<std::thread, 2> threads;
    for (std::size_t i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            block_cipher cipher(settings[i]);
            cipher.encipher(together[i]);
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(together, alone);
}
}  // namespace
}  // namespace zelvok
