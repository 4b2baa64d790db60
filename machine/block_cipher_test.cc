#include "machine/stream_cipher.h"

#include "machine/cipher.h"
#include "machine/machine_fixture.h"

#include <algorithm>
#include <random>
#include <vector>

namespace zelvok {
namespace {
using StreamCipherTest = MachineTest;

// A random complete setting: any wheels, rings, windows (notches included) and plug pairs.
void random_setting(std::mt19937& rng)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::array<std::uint8_t, 8> rotors = {0, 1, 2, 3, 4, 5, 6, 7};
    std::shuffle(rotors.begin(), rotors.end(), rng);
    machine_state.slot = {static_cast<std::uint8_t>(pick(first_reflector, last_reflector)),
                          static_cast<std::uint8_t>(pick(first_greek, last_greek)), rotors[0],
                          rotors[1], rotors[2]};
    for (std::size_t i = 1; i < 5; ++i) {
        rotor_catalogue[machine_state.slot[i]].ring = static_cast<std::uint8_t>(pick(0, 25));
        machine_state.position[i] = static_cast<std::uint8_t>(pick(0, 25));
    }
    if (pick(0, 1)) {  // often a rotor on its notch: a double step on the very first letter
        std::string_view notches = rotor_catalogue[machine_state.slot[3]].notches;
        machine_state.position[3] = static_cast<std::uint8_t>(notches[0] - 'A');
    }
    std::array<std::uint8_t, 26> letters;
    std::iota(letters.begin(), letters.end(), 0);
    std::shuffle(letters.begin(), letters.end(), rng);
    for (int p = pick(0, 13), i = 0; i < p; ++i) {
        machine_state.plugboard[letters[2 * i]] = letters[2 * i + 1];
        machine_state.plugboard[letters[2 * i + 1]] = letters[2 * i];
    }
}

TEST_F(StreamCipherTest, MatchesTheKeyPressOverWholeRotorCycles)
{
    std::mt19937 rng(20261223);
    for (int round = 0; round < 40; ++round) {
        SetUp();
        random_setting(rng);
        const machine start = machine_state;
        // Mostly letters of both cases, and every other byte value among them.
        std::vector<unsigned char> input(40000 + round * 97);
        for (auto& byte : input) {
            int r = static_cast<int>(rng() % 100);
            byte = static_cast<unsigned char>(r < 45   ? 'A' + rng() % 26
                                              : r < 85 ? 'a' + rng() % 26
                                                       : rng() % 256);
        }
        std::vector<unsigned char> expected = input;
        for (auto& byte : expected)
            byte = static_cast<unsigned char>(encipher_char(byte));
        const auto expected_windows = machine_state.position;

        machine_state = start;
        stream_cipher cipher;
        // Uneven blocks, empty ones included, so runs of the middle rotor span block ends.
        for (std::size_t at = 0; at < input.size();) {
            std::size_t n = std::min<std::size_t>(rng() % 3000, input.size() - at);
            cipher.encipher(input.data() + at, n);
            at += n;
        }
        ASSERT_EQ(input, expected) << "round " << round;
        ASSERT_EQ(machine_state.position, expected_windows) << "round " << round;
    }
}

TEST_F(StreamCipherTest, InputWithoutLettersLeavesTheWindows)
{
    machine_state.position = {0, 0, 0, 4, 21};  // AAEV: II and III both on their notches
    stream_cipher cipher;
    std::array<unsigned char, 4> bytes = {'1', '\n', 0, 200};
    cipher.encipher(bytes.data(), bytes.size());
    EXPECT_EQ(bytes, (std::array<unsigned char, 4>{'1', '\n', 0, 200}));
    EXPECT_EQ(windows(), "AAEV");
    unsigned char a = 'A';
    cipher.encipher(&a, 1);
    EXPECT_EQ(windows(), "ABFW");
}
}  // namespace
}  // namespace zelvok
