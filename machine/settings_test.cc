#include "zelvok/settings.h"

#include "machine/test_machine.h"

namespace zelvok {
namespace {
using operation = setting_result (*)(machine&, word_source&);

// A known machine that is not the starting one, so that a rejection can be seen to change
// nothing.
constexpr const char* start = "c Gamma IV V VI 02 03 04 05 BCDE AB CD\n";

struct row {
    const char* line;   // the command as typed, its word first
    int result;         // 1: applied; 0: refused
    std::string shown;  // the complaint, as the console prints it, then the configuration line
};

void check(operation op, std::initializer_list<row> rows)
{
    for (const row& r : rows) {
        machine m = test::keyed("c Gamma IV V VI 2 3 4 5 BCDE AB CD");
        word_source words;
        words.start(r.line);  // the command word
        setting_result result = op(m, words);
        EXPECT_EQ(result == setting_result::applied, r.result == 1) << r.line;
        std::string printed =
            result == setting_result::applied ? "" : std::string(message(result)) + "\n";
        EXPECT_EQ(printed + format(m) + "\n", r.shown) << r.line;
    }
}

TEST(Settings, DefaultMachineLine)
{
    EXPECT_EQ(format(start_machine), "b Beta I II III 01 01 01 01 AAAA");
}

TEST(Settings, Rotors)
{
    const std::string bad = std::string("Bad rotor setting\n") + start;
    check(set_rotors,
          {
              {"rotors b beta i ii viii", 1, "b Beta I II VIII 01 01 01 01 AAAA AB CD\n"},
              {"rotors C GAMMA Iv V vI", 1, "c Gamma IV V VI 01 01 01 01 AAAA AB CD\n"},
              {"rotors b Beta I II III IV", 1, "b Beta I II III 01 01 01 01 AAAA AB CD\n"},
              {"rotors Beta b I II III", 0, bad},
              {"rotors b c I II III", 0, bad},
              {"rotors b Beta I II Gamma", 0, bad},
              {"rotors b Beta c II III", 0, bad},
              {"rotors b Beta I I II", 0, bad},
              {"rotors b Beta I II", 0, bad},
              {"rotors b Beta I II IX", 0, bad},
              {"rotors", 0, bad},
          });
}

TEST(Settings, Rings)
{
    const std::string bad = std::string("Bad ring setting\n") + start;
    check(set_rings,
          {
              {"rings 1 1 7 26", 1, "c Gamma IV V VI 01 01 07 26 AAAA AB CD\n"},
              {"rings 01 08 09 026", 1, "c Gamma IV V VI 01 08 09 26 AAAA AB CD\n"},
              {"rings +5 12abc \t3 000000000026", 1, "c Gamma IV V VI 05 12 03 26 AAAA AB CD\n"},
              {"rings 0 1 1 1", 0, bad},
              {"rings 1 1 1 27", 0, bad},
              {"rings 1 -1 1 1", 0, bad},
              {"rings 1 1 x 1", 0, bad},
              {"rings 1 1 1", 0, bad},
              {"rings 1 1 1 4294967322", 0, bad},  // 2^32 + 26: never wrapped
              {"rings 1 1 1 123456789012345678901234567890", 0, bad},
          });
}

TEST(Settings, Bases)
{
    const std::string bad = std::string("Bad formatted bases\n") + start;
    check(set_bases, {
                         {"bases AAXR", 1, "c Gamma IV V VI 02 03 04 05 AAXR AB CD\n"},
                         {"bases qmzx", 1, "c Gamma IV V VI 02 03 04 05 QMZX AB CD\n"},
                         {"bases ABC", 0, bad},
                         {"bases ABCDE", 0, bad},
                         {"bases AB1D", 0, bad},
                         {"bases", 0, bad},
                     });
}

TEST(Settings, Plugs)
{
    const std::string bad = std::string("Bad plugboard setting\n") + start;
    check(set_plugs, {
                         {"plug", 1, start},
                         {"plug ZY pq", 1, "c Gamma IV V VI 02 03 04 05 BCDE AB CD PQ YZ\n"},
                         {"plug AE", 1, "c Gamma IV V VI 02 03 04 05 BCDE AE CD\n"},  // B freed
                         {"plug DD", 1, "c Gamma IV V VI 02 03 04 05 BCDE AB\n"},
                         {"plug AA", 1, "c Gamma IV V VI 02 03 04 05 BCDE CD\n"},
                         {"plug AX AY", 1, "c Gamma IV V VI 02 03 04 05 BCDE AY CD\n"},
                         // B's pair comes later in the alphabet and wins, in either order
                         {"plug BZ AZ", 1, "c Gamma IV V VI 02 03 04 05 BCDE BZ CD\n"},
                         {"plug AZ BZ", 1, "c Gamma IV V VI 02 03 04 05 BCDE BZ CD\n"},
                         {"plug EF CC", 1, "c Gamma IV V VI 02 03 04 05 BCDE AB EF\n"},
                         {"plug DD CE", 1, "c Gamma IV V VI 02 03 04 05 BCDE AB CE\n"},
                         {"plug EF GHI", 0, bad},
                         {"plug EF G1", 0, bad},
                         {"plug E", 0, bad},
                     });
}

TEST(Settings, Unplug)
{
    const std::string bad = std::string("Bad plugboard setting\n") + start;
    check(unplug_signals, {
                              {"unplug all", 1, "c Gamma IV V VI 02 03 04 05 BCDE\n"},
                              {"unplug ALL", 1, "c Gamma IV V VI 02 03 04 05 BCDE\n"},
                              {"unplug B", 1, "c Gamma IV V VI 02 03 04 05 BCDE CD\n"},
                              {"unplug XYZ", 1, start},
                              {"unplug al", 1, "c Gamma IV V VI 02 03 04 05 BCDE CD\n"},  // A and L
                              {"unplug AFRT", 1, "c Gamma IV V VI 02 03 04 05 BCDE CD\n"},
                              {"unplug E C", 1, start},  // only the first word counts
                              {"unplug A1", 0, bad},
                              {"unplug", 0, bad},
                          });
}

TEST(Settings, PrintedLinesReadBackAsTheSameLine)
{
    for (const char* line : {"b Beta I II III 01 01 01 01 AAAA",
                             "c Gamma VIII VII VI 26 13 01 09 ZQMA AZ BY CX DW EV FU GT HS IR JQ "
                             "KP LO MN",
                             "b Beta II IV I 01 01 01 22 VJNA AT BL DF GJ HM NW OP QY RZ VX"}) {
        std::optional<machine> m = parse(line);
        ASSERT_TRUE(m.has_value()) << line;
        EXPECT_EQ(format(*m), line);
    }
    EXPECT_EQ(format(*parse("B beta ii iv i 1 1 1 22 vjna ta lb")),
              "b Beta II IV I 01 01 01 22 VJNA AT BL");
}

TEST(Settings, KeyIsReadWholeAndRefusedWhole)
{
    struct {
        std::string key;
        setting_result result;
    } const cases[] = {
        {"b Beta I II III 1 1 1 1 AAAA" + std::string(300, ' ') + "AZ", setting_result::applied},
        {"b Beta I II III 1 1 1 1 AAAA" + std::string(300, ' ') + "ABC", setting_result::bad_plugs},
        {"b Beta I I III 1 1 1 1 AAAA", setting_result::bad_rotors},
        {"b Beta I II III 1 1 1 AAAA", setting_result::bad_rings},
        {"b Beta I II III 1 1 1 1 AAA", setting_result::bad_bases},
        {"", setting_result::bad_rotors},
    };
    for (const auto& c : cases) {
        machine m = test::keyed("c Gamma IV V VI 2 3 4 5 BCDE AB CD");
        const machine before = m;
        EXPECT_EQ(apply_key(m, c.key), c.result) << c.key;
        if (c.result == setting_result::applied)
            // the pairs go over those already plugged: AZ frees B, and CD stays
            EXPECT_EQ(format(m), "b Beta I II III 01 01 01 01 AAAA AZ CD") << c.key;
        else
            EXPECT_EQ(m, before) << c.key;
        EXPECT_EQ(parse(c.key).has_value(), c.result == setting_result::applied) << c.key;
    }
}
}  // namespace
}  // namespace zelvok
