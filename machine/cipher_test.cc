#include "zelvok/cipher.h"

#include "machine/test_machine.h"

namespace zelvok {
namespace {
using test::encipher_text;
using test::keyed;
using test::press;
using test::windows;

TEST(Cipher, DefaultMachineTexts)
{
    struct {
        std::string_view in, out;
    } const cases[] = {
        {"AAAAAAAAAA", "BDZGOWCXLT"},
        {"aaaaaaaaaa", "bdzgowcxlt"},
        {"HELLO WORLD", "ILBDA AMTAZ"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "BJELRQZVJWARXSNBXORSTNCFME"},
        {"BJELRQZVJWARXSNBXORSTNCFME", "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
        {"A1a-A.", "B1d-Z."},
    };
    for (const auto& c : cases) {
        machine m = start_machine;
        EXPECT_EQ(encipher_text(m, c.in), c.out) << c.in;
    }
    machine m = start_machine;
    press(m, 10);
    EXPECT_EQ(windows(m), "AAAK");
}

TEST(Cipher, EveryNonLetterComesBackAndMovesNothing)
{
    machine m = start_machine;
    letter_trace trace;
    trace.fill('?');
    for (int c = -128; c < 256; ++c) {
        if (letter_index(c) >= 0)
            continue;
        EXPECT_EQ(encipher_char(m, c, &trace), c) << c;
    }
    EXPECT_EQ(m, start_machine);
    EXPECT_EQ(std::string(trace.begin(), trace.end()), std::string(24, '?'));
    EXPECT_EQ(encipher_char(m, -1), -1);
    EXPECT_EQ(encipher_char(m, 1 << 20), 1 << 20);
}

TEST(Cipher, TurnoverAndDoubleStep)
{
    struct {
        int letters;
        std::string_view windows;
    } const cases[] = {
        {21, "AAAV"},
        {22, "AABW"},  // III turns II over at V
        {100, "AAEW"},
        {101, "ABFX"},  // II stepped onto its notch E, and steps again with I
    };
    for (const auto& c : cases) {
        machine m = start_machine;
        press(m, c.letters);
        EXPECT_EQ(windows(m), c.windows) << c.letters;
    }
}

TEST(Cipher, FullCycleReturnsToStartFirstAfter16900Letters)
{
    machine m = start_machine;
    for (int n = 1; n < 16900; ++n) {
        press(m, 1);
        ASSERT_NE(windows(m), "AAAA") << n;
    }
    press(m, 1);
    EXPECT_EQ(windows(m), "AAAA");
}

TEST(Cipher, TwoNotchRotorsTurnOverAtBoth)
{
    // VIII on the right turns the middle rotor over at Z and at M.
    machine m = keyed("b Beta I II VIII 1 1 1 1 AAAA");
    press(m, 13);
    EXPECT_EQ(windows(m), "AABN");
    press(m, 13);
    EXPECT_EQ(windows(m), "AACA");
}

TEST(Cipher, NoLetterEnciphersToItselfAndTheMachineIsReciprocal)
{
    const machine start = keyed("c Gamma VI VII VIII 3 14 25 7 QMZX AZ BY QX");
    machine m = start;
    std::string plain;
    for (int i = 0; i < 2000; ++i)
        plain += static_cast<char>('A' + (i * 7 + i / 26) % 26);
    std::string cipher = encipher_text(m, plain);
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_NE(plain[i], cipher[i]) << i;
    m = start;
    EXPECT_EQ(encipher_text(m, cipher), plain);
}

TEST(Cipher, ScramblerIsTheLetterPathWithoutThePlugboard)
{
    // Through a machine with nothing plugged, a key press gives the scrambler's pairing at the
    // windows after the press.
    const machine start = keyed("c Gamma VI VII VIII 3 14 25 7 QMZY");
    for (int letter = 0; letter < 26; ++letter) {
        machine m = start;
        auto after = m.position;
        step_rotors(m, after);
        int out = encipher_char(m, 'A' + letter);
        EXPECT_EQ(scrambler(m, after)[static_cast<std::size_t>(letter)], out - 'A') << letter;
        EXPECT_EQ(m.position, after);
    }
}

TEST(Cipher, TraceShowsEachStage)
{
    machine m = start_machine;
    letter_trace trace;
    EXPECT_EQ(encipher_char(m, 'A', &trace), 'B');
    EXPECT_EQ(std::string(trace.begin(), trace.end()), "(AABDCDDFFCCKKSSSSEFCBB)");
    m = start_machine;
    EXPECT_EQ(encipher_char(m, 'a', &trace), 'b');
    EXPECT_EQ(std::string(trace.begin(), trace.end()), "(AABDCDDFFCCKKSSSSEFCBB)");
}
}  // namespace
}  // namespace zelvok
