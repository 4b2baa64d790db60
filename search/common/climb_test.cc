#include "zelvok/search/climb.h"

#include "search/test_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    EXPECT_LT(score(de, letters_of("AB")), real_text_score(de, 2));

    // Genuine traffic reads worse on triples than written prose: the first 100 letters of the
    // U-264 message fall under the bar on triples, and read as real text on runs of four. The
    // shuffled text and the ciphertext do not, nor do letters too few to have a run of four.
    auto reads = [&](const std::vector<std::uint8_t>& text) {
        return reads_as_real_text(de, text, score(de, text), 0);
    };
    auto genuine = letters_of(encipher_text(*parse(uboat_key), uboat_cipher));
    genuine.resize(100);
    EXPECT_LT(score(de, genuine), real_text_score(de, genuine.size()));
    EXPECT_TRUE(reads(genuine));
    EXPECT_TRUE(reads(german));
    EXPECT_FALSE(reads(shuffled));
    EXPECT_FALSE(reads(cipher));
    EXPECT_FALSE(reads(letters_of("EIN")));
    // Every triple counts, the first and the last included.
    const auto& trigram = *de.trigram;
    auto t = [&](char a, char b, char c) {
        return trigram[static_cast<std::size_t>(((a - 'A') * 26 + (b - 'A')) * 26 + (c - 'A'))];
    };
    EXPECT_EQ(score(de, letters_of("EIN")), t('E', 'I', 'N'));
    EXPECT_EQ(score(de, letters_of("EINS")), t('E', 'I', 'N') + t('I', 'N', 'S'));
}

// Messages in the clipped style of the traffic, written for these tests, 100 to 150 letters.
// clang-format off
constexpr std::string_view traffic_texts[] = {
    "BOOTXMELDETXFEINDLICHEXZERSTOERERXQUADRATXDORAXSIEBENXVIERXKURSXNORDXFAHRTXHOCHXGEHEXAUFXTIEFEXMELDEXSPAETER",
    "ANXBDUXGELEITZUGXINXSICHTXACHTXDAMPFERXZWOXBEWACHERXHALTEXFUEHLUNGXWETTERXGUTXSICHTXZEHNXSEEMEILENXTREIBSTOFFXNOCHXVIERXTAGE",
    "EINGANGXFUNKSPRUCHXNULLXACHTXSIEBENXWIEDERHOLENXNICHTXVERSTANDENXERBITTEXNEUEXPOSITIONXUNDXUHRZEITXDESXTREFFENSXMITXVERSORGER",
    "VONXFLOTTILLEXANXALLEXBOOTEXSTANDORTXMELDENXWETTERXSCHLECHTXSEEGANGXSECHSXWINDXAUSXWESTXANGRIFFXVERSCHOBENXBISXMORGENXFRUEH",
    "UBOOTXHATXTORPEDOTREFFERXAUFXTANKERXERZIELTXSCHIFFXSINKTXEIGENEXSCHAEDENXGERINGXBESATZUNGXWOHLAUFXRUECKMARSCHXANGETRETENXENDE",
    "ZWOXFLUGZEUGEXUEBERXDEMXBOOTXGESICHTETXMUSSTEXTAUCHENXNACHXZWOXSTUNDENXAUFGETAUCHTXKEINXFEINDXMEHRXINXSICHTXSETZEXMARSCHXFORT",
};
// clang-format on

// Fixed wheels at random windows, ten random pairs.
machine random_traffic_key(std::mt19937& random)
{
    machine key = start_machine;
    key.slot = {10, 8, 0, 1, 2};
    std::array<int, 26> letters;
    std::iota(letters.begin(), letters.end(), 0);
    std::shuffle(letters.begin(), letters.end(), random);
    for (std::size_t s = 1; s < 5; ++s)
        key.position[s] = static_cast<std::uint8_t>(random() % 26);
    for (std::size_t p = 0; p < 20; p += 2)
        plug_pair(key.plugboard, letters[p], letters[p + 1]);
    return key;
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
    // The traffic texts, two letters in a hundred garbled on the way: from an empty board and
    // the true wheels, the climb finds the board.
    const language_model& de = *find_language("de");
    std::mt19937 random(1942);
    plugboard_climber climber(de, 30);
    for (std::string_view text : traffic_texts) {
        machine key = random_traffic_key(random);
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

TEST(ClimbTest, WideningReachesBoardsThatTheClimbStopsShortOf)
{
    // Such messages cut to 60 letters, climbed without restarts from boards a few moves from the
    // true one: where the climb stops on a wrong board, climbing from each of its neighbours on
    // runs of four letters reaches the true one for several; a board that reads right stays,
    // and no single move raises the score on runs of four of a board widened.
    const language_model& de = *find_language("de");
    std::mt19937 random(1943);
    plugboard_climber climber(de, 0);
    int climbed_right = 0, widened_right = 0;
    for (std::string_view whole : std::span(traffic_texts).first(4)) {
        std::string_view text = whole.substr(0, 60);
        machine key = random_traffic_key(random);
        auto cipher = letters_of(encipher_text(key, text));
        machine wheels = key;
        wheels.plugboard = identity_board();
        auto scramblers = scramblers_of(wheels, cipher.size());
        auto reads = [&](const letter_table& board) {
            std::vector<std::uint8_t> plain(cipher.size());
            plugboard_climber::decipher(scramblers, cipher, board, plain);
            return text_of(plain) == text;
        };
        auto quadruples = [&](const letter_table& board) {
            std::vector<std::uint8_t> plain(cipher.size());
            plugboard_climber::decipher(scramblers, cipher, board, plain);
            return quadgram_score(de, plain);
        };
        for (int start = 0; start < 12; ++start) {
            letter_table board = key.plugboard;
            for (int k = 0; k < 3; ++k)
                plug_pair(board, static_cast<int>(random() % 26), static_cast<int>(random() % 26));
            int climbed = 0, widened = 0;
            if (start < 2) {
                // Widened at once, a board that a move improves reads no worse.
                letter_table wide = climber.widen(scramblers, cipher, board, 0, widened);
                EXPECT_GE(quadruples(wide), quadruples(board));
            }
            board = climber.climb(scramblers, cipher, board, 0, climbed);
            letter_table wide = climber.widen(scramblers, cipher, board, 0, widened);
            EXPECT_GE(quadruples(wide), quadruples(board));
            std::vector<std::uint8_t> plain(cipher.size());
            plugboard_climber::decipher(scramblers, cipher, wide, plain);
            EXPECT_EQ(widened, score(de, plain));
            if (start % 4 == 0) {
                // Every move of one or two pairs' letters, on the whole decipherment.
                for (int a = 0; a < 26; ++a) {
                    for (int b = a + 1; b < 26; ++b) {
                        int pa = wide[static_cast<std::size_t>(a)];
                        int pb = wide[static_cast<std::size_t>(b)];
                        letter_table trial = wide;
                        if (pa == b) {
                            unplug_letter(trial, a);
                            EXPECT_LE(quadruples(trial), quadruples(wide));
                            continue;
                        }
                        plug_pair(trial, a, b);
                        EXPECT_LE(quadruples(trial), quadruples(wide));
                        plug_pair(trial, pa, pb);
                        EXPECT_LE(quadruples(trial), quadruples(wide));
                    }
                }
            }
            climbed_right += reads(board);
            widened_right += reads(wide);
            if (reads(board)) {
                EXPECT_TRUE(reads(wide)) << format(key) << " from start " << start;
            }
        }
    }
    // 22 of the 48 climbs read right, 34 of their widenings.
    EXPECT_GE(widened_right, climbed_right + 8);

    // Messages too short to score leave the board as it is.
    machine key = random_traffic_key(random);
    auto scramblers = scramblers_of(key, 2);
    for (std::size_t length : {0, 1, 2}) {
        auto cipher = letters_of(encipher_text(key, traffic_texts[0].substr(0, length)));
        int widened = -1;
        EXPECT_EQ(
            climber.widen(std::span(scramblers).first(length), cipher, key.plugboard, 0, widened),
            key.plugboard);
        EXPECT_EQ(widened, 0);
    }
}

// The climb as first written, a move at a time on the whole decipherment: the climber must
// reach the same board and score, move for move. Restarts climb from no plugs but the locked
// ones, then from the best board shaken, a quick climb's each trying the pairs from a letter drawn
// at random and skipping the stage on letter pairs.
class plain_climber {
public:
    plain_climber(const language_model& model, int restarts, bool steepest)
        : model_(model), restarts_(restarts), steepest_(steepest)
    {
    }

    letter_table climb(std::span<const letter_table> scramblers,
                       std::span<const std::uint8_t> cipher, letter_table board,
                       std::uint32_t locked, int& best_score)
    {
        take(scramblers, cipher);
        for (int i = 0; i < 26; ++i)
            if (!(locked >> i & 1u) && (locked >> board[static_cast<std::size_t>(i)] & 1u))
                board[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
        first_ = 0;
        best_score = stages(board, locked, false);
        int goal = real_text_score(model_, cipher.size());
        std::uint64_t state =
            cipher.size() * 0x100000001b3u + static_cast<std::uint64_t>(best_score);
        auto next = [&](std::uint32_t bound) {
            std::uint64_t z = (state += 0x9e3779b97f4a7c15u);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
            z ^= z >> 31;
            return static_cast<int>(z % bound);
        };
        for (int r = 0; r < restarts_ && best_score < goal; ++r) {
            letter_table trial = board;
            if (r == 0)
                unplug_free(trial, locked);
            for (int k = 0; r > 0 && k < 20; ++k) {
                int a = next(26), b = next(26);
                if (a == b || (locked >> a & 1u) || (locked >> b & 1u))
                    continue;
                if (k % 2 == 0)
                    unplug_letter(trial, a);
                else
                    plug_pair(trial, a, b);
            }
            if (!steepest_)
                first_ = next(26);
            if (int s = stages(trial, locked, true, !steepest_); s > best_score) {
                best_score = s;
                board = trial;
            }
        }
        return board;
    }

    // One climb as a restart makes it, from no plugs but the locked ones.
    letter_table climb_afresh(std::span<const letter_table> scramblers,
                              std::span<const std::uint8_t> cipher, letter_table board,
                              std::uint32_t locked, int& best_score)
    {
        take(scramblers, cipher);
        unplug_free(board, locked);
        first_ = 0;
        best_score = stages(board, locked, true);
        return board;
    }

private:
    void take(std::span<const letter_table> scramblers, std::span<const std::uint8_t> cipher)
    {
        scramblers_ = scramblers;
        cipher_ = cipher;
        plain_.resize(cipher.size());
    }

    static void unplug_free(letter_table& board, std::uint32_t locked)
    {
        for (int a = 0; a < 26; ++a)
            if (!(locked >> a & 1u))
                unplug_letter(board, a);
    }

    int evaluate(int order, const letter_table& board)
    {
        plugboard_climber::decipher(scramblers_, cipher_, board, plain_);
        if (order <= 1) {
            // The index of coincidence; with the letters' scores (in tenths), fifty times over.
            std::array<int, 26> n{};
            int letters = 0;
            for (std::uint8_t c : plain_) {
                ++n[c];
                letters += model_.unigram_log[c] / 10;
            }
            int sum = 0;
            for (int v : n)
                sum += v * (v - 1);
            return order == 0 ? sum : 50 * sum + letters;
        }
        if (order == 2)
            return bigram_score(model_, plain_);
        if (order == 3) {
            // Triples the corpus shows rarely, as if a little less rare.
            int sum = 0;
            for (std::size_t i = 0; i + 2 < plain_.size(); ++i)
                sum += std::max<int>(
                    60, (*model_.trigram)[(plain_[i] * 26u + plain_[i + 1]) * 26u + plain_[i + 2]]);
            return sum;
        }
        return score(model_, plain_);
    }

    // Rounds of the pairs from letter first_ on, until a round finds no move that raises the
    // score: a steepest climb makes the best of each round, a quick one each pair's better trial
    // at once when it raises the score.
    int hill(int order, letter_table& board, std::uint32_t locked)
    {
        int current = evaluate(order, board);
        for (;;) {
            letter_table best_move = board;
            int best = current;
            bool moved = false;
            auto consider = [&](const letter_table& t) {
                if (int s = evaluate(order, t); s > best) {
                    best = s;
                    best_move = t;
                }
            };
            for (int i = 0; i < 26; ++i)
                for (int j = i + 1; j < 26; ++j) {
                    int a = (i + first_) % 26, b = (j + first_) % 26;
                    if ((locked >> a & 1u) || (locked >> b & 1u))
                        continue;
                    int pa = board[static_cast<std::size_t>(a)];
                    int pb = board[static_cast<std::size_t>(b)];
                    letter_table trial = board;
                    if (pa == b) {
                        unplug_letter(trial, a);
                        consider(trial);
                    } else {
                        plug_pair(trial, a, b);
                        consider(trial);
                        if (pa != a && pb != b) {
                            plug_pair(trial, pa, pb);
                            consider(trial);
                        }
                    }
                    if (!steepest_ && best > current) {
                        board = best_move;
                        current = best;
                        moved = true;
                    }
                }
            if (steepest_ && best > current) {
                board = best_move;
                current = best;
                moved = true;
            }
            if (!moved)
                return current;
        }
    }

    int stages(letter_table& board, std::uint32_t locked, bool restart, bool gated = false)
    {
        hill(restart ? 1 : 0, board, locked);
        // A quick restart whose first stage reads worse on triples than 77.8 + 276 / sqrt(t) a
        // triple, for t triples, stops there.
        if (double t = static_cast<double>(cipher_.size()) - 2;
            gated && t > 0 &&
            evaluate(3, board) < static_cast<std::int64_t>((77.8 + 276 / std::sqrt(t)) * t))
            return evaluate(4, board);
        if (steepest_)
            hill(2, board, locked);
        hill(3, board, locked);
        return evaluate(4, board);
    }

    const language_model& model_;
    int restarts_;
    bool steepest_;
    int first_ = 0;
    std::span<const letter_table> scramblers_;
    std::span<const std::uint8_t> cipher_;
    std::vector<std::uint8_t> plain_;
};

TEST(ClimbTest, SameAsTheClimbOnWholeDecipherments)
{
    // Random wheels and keys, messages of 40 to 300 letters and a few of almost none, right
    // and wrong wheels, start boards empty or random, some letters locked, restarts or none,
    // steepest and quick climbs; a climber for each kind, its buffers kept from a message to
    // the next.
    const language_model& de = *find_language("de");
    std::string text;
    for (int k = 0; k < 3; ++k)
        text += german_text;
    std::mt19937 random(1941);
    using style = plugboard_climber::style;
    plugboard_climber climber(de, 2), still(de, 0), quick(de, 2, style::quick),
        quick_still(de, 0, style::quick);
    for (int k = 0; k < 90; ++k) {
        std::size_t length = k < 6 ? static_cast<std::size_t>(k) : 40 + random() % 261;
        machine key = start_machine;
        key.slot = {static_cast<std::uint8_t>(10 + random() % 2),
                    static_cast<std::uint8_t>(8 + random() % 2), 0, 1, 2};
        std::array<std::uint8_t, 8> wheels;
        std::iota(wheels.begin(), wheels.end(), 0);
        std::shuffle(wheels.begin(), wheels.end(), random);
        std::copy(wheels.begin(), wheels.begin() + 3, key.slot.begin() + 2);
        for (std::size_t s = 1; s < 5; ++s) {
            key.ring[s] = static_cast<std::uint8_t>(random() % 26);
            key.position[s] = static_cast<std::uint8_t>(random() % 26);
        }
        std::array<int, 26> letters;
        std::iota(letters.begin(), letters.end(), 0);
        std::shuffle(letters.begin(), letters.end(), random);
        for (std::size_t p = 0; p < 20; p += 2)
            plug_pair(key.plugboard, letters[p], letters[p + 1]);
        auto cipher =
            letters_of(encipher_text(key, std::string_view(text).substr(random() % 200, length)));
        for (auto& c : cipher)
            if (random() % 50 == 0)
                c = static_cast<std::uint8_t>(random() % 26);
        machine wheels_only = key;
        wheels_only.plugboard = identity_board();
        if (k % 3 == 2)
            wheels_only.position[4] = static_cast<std::uint8_t>(random() % 26);
        auto scramblers = scramblers_of(wheels_only, cipher.size());

        letter_table start = identity_board();
        std::uint32_t locked = 0;
        if (k % 4 == 1)
            for (int p = 0; p < 6; ++p)
                plug_pair(start, static_cast<int>(random() % 26), static_cast<int>(random() % 26));
        if (k % 4 >= 2) {
            // The key's first pairs, or letters left unplugged.
            for (std::size_t p = 0; p < 2 * (1 + random() % 3); p += 2) {
                if (k % 4 == 2)
                    plug_pair(start, letters[p], letters[p + 1]);
                locked |= 1u << letters[p] | 1u << letters[p + 1];
            }
        }
        int restarts = k % 5 == 4 ? 0 : 2;
        bool steepest = k % 2 == 0;
        plain_climber reference(de, restarts, steepest);
        int expected = 0, got = 0;
        letter_table want = reference.climb(scramblers, cipher, start, locked, expected);
        plugboard_climber& chosen =
            steepest ? (restarts ? climber : still) : (restarts ? quick : quick_still);
        letter_table board = chosen.climb(scramblers, cipher, start, locked, got);
        ASSERT_EQ(board, want) << "case " << k << ", " << cipher.size() << " letters";
        ASSERT_EQ(got, expected) << "case " << k << ", " << cipher.size() << " letters";
        board = chosen.climb_afresh(scramblers, cipher, start, locked, got);
        ASSERT_EQ(board, reference.climb_afresh(scramblers, cipher, start, locked, expected))
            << "case " << k << " afresh";
        ASSERT_EQ(got, expected) << "case " << k << " afresh";
    }
    // A message too long for counts of 16 bits, on wrong wheels, where each stage of the
    // climb and of its restart leaves its mark on the board it ends on.
    machine key = *parse("c Gamma VI III VIII 05 17 09 24 QMZF AE BJ CW DN GU HY IQ KR LS OX");
    std::string long_text;
    while (long_text.size() < 10100)
        long_text += german_text;
    auto cipher = letters_of(encipher_text(key, long_text));
    machine wheels_only = key;
    wheels_only.plugboard = identity_board();
    wheels_only.position[3] = 3;
    auto scramblers = scramblers_of(wheels_only, cipher.size());
    letter_table start = identity_board();
    plug_pair(start, 0, 4);
    plug_pair(start, 5, 6);
    for (bool steepest : {true, false}) {
        int expected = 0, got = 0;
        letter_table want =
            plain_climber(de, 1, steepest).climb(scramblers, cipher, start, 0, expected);
        plugboard_climber climber(de, 1, steepest ? style::steepest : style::quick);
        EXPECT_EQ(climber.climb(scramblers, cipher, start, 0, got), want);
        EXPECT_EQ(got, expected);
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

TEST(ClimbTest, MessagesWhoseLettersAfterTheWheelsAreOneLetter)
{
    // 50,000 letters of one letter, climbed from the board that makes every press leave the
    // wheels as that letter: the index's sum of n (n - 1) passes 2^31 (and in a restart's
    // first stage, fifty times that). The score that the climb reports is its board's.
    const language_model& de = *find_language("de");
    machine key = *parse("b Beta II IV I 01 01 01 22 VJNA");
    auto cipher = letters_of(encipher_text(key, std::string(50000, 'E')));
    auto scramblers = scramblers_of(key, cipher.size());
    int best = 0;
    letter_table board =
        plugboard_climber(de, 1).climb(scramblers, cipher, identity_board(), 0, best);
    std::vector<std::uint8_t> plain(cipher.size());
    plugboard_climber::decipher(scramblers, cipher, board, plain);
    EXPECT_TRUE(plugboard_is_valid(board));
    EXPECT_EQ(best, score(de, plain));
}

}  // namespace
}  // namespace zelvok::search
