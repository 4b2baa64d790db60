#include "zelvok/search/climb.h"

#include "search/test_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace zelvok::search {
namespace {
using namespace testing;

// A German text of the naval kind, written for these tests (not from the corpus).
constexpr std::string_view german_text =
    "VORPOSTENLINIEXWIRDXUMXEINENXTAGXVORVERLEGTXNEUEXPOSITIONENXDERXBOOTEXWERDENXMITXDEMXNAECHS"
    "TENXFUNKSPRUCHXMITGETEILTXBISXDAHINXBEHALTENXDIEXBOOTEXIHREXPLAETZEXUNDXMELDENXNURXFEINDSIC"
    "HTUNGENXUNDXEIGENEXSCHAEDEN";

TEST(LanguageTest, Codes)
{
    ASSERT_NE(find_language("de"), nullptr);
    ASSERT_NE(find_language("en"), nullptr);
    EXPECT_EQ(find_language("de")->code, "de");
    EXPECT_EQ(find_language("en")->code, "en");
    for (std::string_view code : {"", "DE", "fr", "de ", "d"})
        EXPECT_EQ(find_language(code), nullptr) << code;
}

TEST(LanguageTest, RealTextPassesTheThresholdAndOthersDoNot)
{
    const language_model& de = *find_language("de");
    const language_model& en = *find_language("en");
    auto german = letters_of(german_text);
    auto english = letters_of("THEXCONVOYXWASXSIGHTEDXATXDAWNXSTEAMINGXNORTHXATXEIGHTXKNOTSXWITHXF"
                              "OURXDESTROYERSXANDXTWOXCORVETTESXASXESCORTXTHEXBOATSXAREXTOXKEEPXCON"
                              "TACTXANDXREPORTXEVERYXCHANGEXOFXCOURSE");
    EXPECT_GT(score(de, german), real_text_score(de, german.size()));
    EXPECT_GT(score(en, english), real_text_score(en, english.size()));
    EXPECT_GT(score(de, german), score(en, german));
    EXPECT_GT(score(en, english), score(de, english));
    EXPECT_GT(bigram_score(de, german), bigram_score(en, german));

    // The same letters shuffled, and a decipherment on the wrong key, stay far below.
    auto shuffled = german;
    for (std::size_t i = 0; i + 7 < shuffled.size(); i += 3)
        std::swap(shuffled[i], shuffled[i + 7]);
    EXPECT_LT(score(de, shuffled), real_text_score(de, shuffled.size()));
    auto cipher = letters_of(uboat_cipher);
    EXPECT_LT(score(de, cipher), real_text_score(de, cipher.size()) * 3 / 4);

    EXPECT_EQ(score(de, letters_of("AB")), 0);
    EXPECT_EQ(real_text_score(de, 2), 0);
    // Every triple counts, the first and the last included.
    const auto& trigram = *de.trigram;
    auto t = [&](char a, char b, char c) {
        return trigram[static_cast<std::size_t>(((a - 'A') * 26 + (b - 'A')) * 26 + (c - 'A'))];
    };
    EXPECT_EQ(score(de, letters_of("EIN")), t('E', 'I', 'N'));
    EXPECT_EQ(score(de, letters_of("EINS")), t('E', 'I', 'N') + t('I', 'N', 'S'));
}

struct climb_case {
    const char* name;
    std::string_view key;
    std::string_view start;  // pairs of the start board
    std::string_view locked;
};

TEST(ClimbTest, RecoversThePlugboardFromAGoodStart)
{
    machine message_key =
        *parse("c Gamma VI III VIII 05 17 09 24 QMZF AE BJ CW DN GU HY IQ KR LS OX");
    std::string own_key = format(message_key), own_cipher = encipher_text(message_key, german_text);
    // clang-format off
    const struct {
        const char* name;
        std::string_view key, cipher, start, locked;
    } cases[] = {
        {"uboat_four_pairs",      uboat_key,             uboat_cipher, "AT BL DF GJ", ""},
        {"uboat_three_locked",    uboat_key,             uboat_cipher, "AT BL DF",    "ABDFLT"},
        {"uboat_one_wrong_pair",  uboat_key,             uboat_cipher, "AT BL DF GJ HM NX", ""},
        {"own_text_three_pairs",  own_key,             own_cipher,   "AE BJ CW",  ""},
        {"own_text_nothing",      own_key,             own_cipher,   "",          ""},
    };
    // clang-format on
    const language_model& de = *find_language("de");
    for (const auto& c : cases) {
        machine truth = *parse(c.key);
        auto cipher = letters_of(c.cipher);
        auto scramblers = scramblers_of(truth, cipher.size());
        machine start = truth;
        start.plugboard = identity_board();
        word_source words(c.start);
        ASSERT_EQ(set_plugs(start, words), setting_result::applied) << c.name;
        std::uint32_t locked = 0;
        for (char l : c.locked)
            locked |= 1u << letter_index(l);

        int best = 0;
        letter_table board = climb_plugboard(de, scramblers, cipher, start.plugboard, locked, best);
        EXPECT_EQ(board, truth.plugboard) << c.name;
        std::vector<std::uint8_t> plain(cipher.size());
        plugboard_climber::decipher(scramblers, cipher, board, plain);
        EXPECT_EQ(best, score(de, plain)) << c.name;
        EXPECT_GT(best, real_text_score(de, plain.size())) << c.name;
        for (char l : c.locked)
            EXPECT_EQ(board[letter_index(l)], start.plugboard[letter_index(l)]) << c.name;
    }
}

TEST(ClimbTest, FindsTheBoardOfShortGarbledTraffic)
{
    // Messages in the clipped style of the traffic, written for this test, 100 to 150 letters,
    // ten pairs and random wheels, two letters in a hundred garbled on the way: from an empty
    // board and the true wheels, the climb finds the board.
    // clang-format off
    const std::string_view texts[] = {
        "BOOTXMELDETXFEINDLICHEXZERSTOERERXQUADRATXDORAXSIEBENXVIERXKURSXNORDXFAHRTXHOCHXGEHEXAUFXTIEFEXMELDEXSPAETER",
        "ANXBDUXGELEITZUGXINXSICHTXACHTXDAMPFERXZWOXBEWACHERXHALTEXFUEHLUNGXWETTERXGUTXSICHTXZEHNXSEEMEILENXTREIBSTOFFXNOCHXVIERXTAGE",
        "EINGANGXFUNKSPRUCHXNULLXACHTXSIEBENXWIEDERHOLENXNICHTXVERSTANDENXERBITTEXNEUEXPOSITIONXUNDXUHRZEITXDESXTREFFENSXMITXVERSORGER",
        "VONXFLOTTILLEXANXALLEXBOOTEXSTANDORTXMELDENXWETTERXSCHLECHTXSEEGANGXSECHSXWINDXAUSXWESTXANGRIFFXVERSCHOBENXBISXMORGENXFRUEH",
        "UBOOTXHATXTORPEDOTREFFERXAUFXTANKERXERZIELTXSCHIFFXSINKTXEIGENEXSCHAEDENXGERINGXBESATZUNGXWOHLAUFXRUECKMARSCHXANGETRETENXENDE",
        "ZWOXFLUGZEUGEXUEBERXDEMXBOOTXGESICHTETXMUSSTEXTAUCHENXNACHXZWOXSTUNDENXAUFGETAUCHTXKEINXFEINDXMEHRXINXSICHTXSETZEXMARSCHXFORT",
    };
    // clang-format on
    const language_model& de = *find_language("de");
    std::mt19937 random(1942);
    plugboard_climber climber(de, 30);
    for (std::string_view text : texts) {
        machine key = start_machine;
        key.slot = {10, 8, 0, 1, 2};
        std::array<int, 26> letters;
        std::iota(letters.begin(), letters.end(), 0);
        std::shuffle(letters.begin(), letters.end(), random);
        for (std::size_t s = 1; s < 5; ++s)
            key.position[s] = static_cast<std::uint8_t>(random() % 26);
        for (std::size_t p = 0; p < 20; p += 2) {
            key.plugboard[static_cast<std::size_t>(letters[p])] =
                static_cast<std::uint8_t>(letters[p + 1]);
            key.plugboard[static_cast<std::size_t>(letters[p + 1])] =
                static_cast<std::uint8_t>(letters[p]);
        }
        auto clean = letters_of(encipher_text(key, text));
        auto cipher = clean;
        for (std::size_t i = 7; i < cipher.size(); i += 50)
            cipher[i] = static_cast<std::uint8_t>((cipher[i] + 1 + random() % 25) % 26);
        machine wheels = key;
        wheels.plugboard = identity_board();
        auto scramblers = scramblers_of(wheels, cipher.size());
        int best = 0;
        letter_table board = climber.climb(scramblers, cipher, identity_board(), 0, best);
        std::vector<std::uint8_t> plain(clean.size());
        plugboard_climber::decipher(scramblers, clean, board, plain);
        EXPECT_EQ(text_of(plain), text) << format(key);
    }
}

TEST(ClimbTest, LockedLettersStayAsTheyAre)
{
    // Locking a wrong pair keeps it wrong: the climb never moves a locked plug.
    machine truth = *parse(uboat_key);
    auto cipher = letters_of(uboat_cipher);
    auto scramblers = scramblers_of(truth, cipher.size());
    letter_table start = identity_board();
    start[0] = 1;
    start[1] = 0;  // A-B, which the key does not have
    int best = 0;
    letter_table board =
        climb_plugboard(*find_language("de"), scramblers, cipher, start, 0b11, best);
    EXPECT_EQ(board[0], 1);
    EXPECT_EQ(board[1], 0);
    EXPECT_TRUE(plugboard_is_valid(board));
}
}  // namespace
}  // namespace zelvok::search
