#include "machine/cipher.h"

#include "machine/machine_fixture.h"
#include "machine/settings.h"

namespace zelvok {
namespace {
using CipherTest = MachineTest;

std::string encipher_text(std::string_view text)
{
    std::string out;
    for (char c : text)
        out += static_cast<char>(encipher_char(c));
    return out;
}

void press(int letters)
{
    for (int i = 0; i < letters; ++i)
        (void)encipher_char('A');
}

TEST_F(CipherTest, DefaultMachineTexts)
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
        SetUp();
        EXPECT_EQ(encipher_text(c.in), c.out) << c.in;
    }
    SetUp();
    press(10);
    EXPECT_EQ(windows(), "AAAK");
}

TEST_F(CipherTest, EveryNonLetterComesBackAndMovesNothing)
{
    for (int c = -128; c < 256; ++c) {
        if (letter_index(c) >= 0)
            continue;
        EXPECT_EQ(encipher_char(c), c) << c;
    }
    EXPECT_EQ(windows(), "AAAA");
    EXPECT_EQ(encipher_char(-1), -1);
    EXPECT_EQ(encipher_char(1 << 20), 1 << 20);
}

TEST_F(CipherTest, TurnoverAndDoubleStep)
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
        SetUp();
        press(c.letters);
        EXPECT_EQ(windows(), c.windows) << c.letters;
    }
}

TEST_F(CipherTest, FullCycleReturnsToStartFirstAfter16900Letters)
{
    for (int n = 1; n < 16900; ++n) {
        press(1);
        ASSERT_NE(windows(), "AAAA") << n;
    }
    press(1);
    EXPECT_EQ(windows(), "AAAA");
}

TEST_F(CipherTest, TwoNotchRotorsTurnOverAtBoth)
{
    // VIII on the right turns the middle rotor over at Z and at M.
    token_cursor.start("rotors b Beta I II VIII");
    ASSERT_EQ(set_rotors(), 1);
    press(13);
    EXPECT_EQ(windows(), "AABN");
    press(13);
    EXPECT_EQ(windows(), "AACA");
}

TEST_F(CipherTest, NoLetterEnciphersToItselfAndTheMachineIsReciprocal)
{
    token_cursor.start("rotors c Gamma VI VII VIII");
    ASSERT_EQ(set_rotors(), 1);
    token_cursor.start("rings 3 14 25 7");
    ASSERT_EQ(set_rings(), 1);
    token_cursor.start("bases QMZX");
    ASSERT_EQ(set_bases(), 1);
    token_cursor.start("plug AZ BY QX");
    ASSERT_EQ(set_plugs(), 1);
    const auto start = machine_state;
    std::string plain;
    for (int i = 0; i < 2000; ++i)
        plain += static_cast<char>('A' + (i * 7 + i / 26) % 26);
    std::string cipher = encipher_text(plain);
    for (std::size_t i = 0; i < plain.size(); ++i)
        ASSERT_NE(plain[i], cipher[i]) << i;
    machine_state = start;
    EXPECT_EQ(encipher_text(cipher), plain);
}

TEST_F(CipherTest, TraceShowsEachStageBeforeTheLetter)
{
    debug_on = 1;
    int out = 0;
    EXPECT_EQ(captured([&] { out = encipher_char('A'); }), "(AABDCDDFFCCKKSSSSEFCBB)");
    EXPECT_EQ(out, 'B');
    SetUp();
    debug_on = 1;
    EXPECT_EQ(captured([&] { out = encipher_char('a'); }), "(AABDCDDFFCCKKSSSSEFCBB)");
    EXPECT_EQ(out, 'b');
    EXPECT_EQ(captured([&] { out = encipher_char(' '); }), "");
}
}  // namespace
}  // namespace zelvok
