#include "machine/settings.h"

#include "machine/machine_fixture.h"

namespace zelvok {
namespace {
class SettingsTest : public MachineTest {
protected:
    // Sets a known non-default machine up, so that a rejection can be seen to change nothing.
    void SetUp() override
    {
        MachineTest::SetUp();
        for (const char* line :
             {"rotors c Gamma IV V VI", "rings 2 3 4 5", "bases BCDE", "plug AB CD"}) {
            std::string word(token_cursor.start(line));
            int (*op)() = word == "rotors"  ? set_rotors
                          : word == "rings" ? set_rings
                          : word == "bases" ? set_bases
                                            : set_plugs;
            ASSERT_EQ(op(), 1) << line;
        }
    }

    static std::string config()
    {
        return captured([] { print_config(); });
    }

    static constexpr const char* start = "c Gamma IV V VI 02 03 04 05 BCDE AB CD\n";

    struct row {
        const char* line;   // the command as typed, its word first
        int result;         // what the operation returns
        std::string shown;  // what it printed, then the configuration line after it
    };

    void check(int (*op)(), std::initializer_list<row> rows)
    {
        for (const row& r : rows) {
            SetUp();
            int result = -1;
            std::string printed = captured([&] { result = apply(op, r.line); });
            EXPECT_EQ(result, r.result) << r.line;
            EXPECT_EQ(printed + config(), r.shown) << r.line;
        }
    }
};

TEST_F(SettingsTest, DefaultMachineLine)
{
    MachineTest::SetUp();
    EXPECT_EQ(config(), "b Beta I II III 01 01 01 01 AAAA\n");
}

TEST_F(SettingsTest, Rotors)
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

TEST_F(SettingsTest, Rings)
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

TEST_F(SettingsTest, Bases)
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

TEST_F(SettingsTest, Plugs)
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

TEST_F(SettingsTest, Unplug)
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

TEST_F(SettingsTest, PrintedLinesReadBackAsTheSameLine)
{
    for (const char* line : {"b Beta I II III 01 01 01 01 AAAA",
                             "c Gamma VIII VII VI 26 13 01 09 ZQMA AZ BY CX DW EV FU GT HS IR JQ "
                             "KP LO MN",
                             "b Beta II IV I 01 01 01 22 VJNA AT BL DF GJ HM NW OP QY RZ VX"}) {
        MachineTest::SetUp();
        const std::string key = std::string("key ") + line;
        token_cursor.start(key);
        ASSERT_TRUE(set_rotors() && set_rings() && set_bases() && set_plugs()) << line;
        EXPECT_EQ(config(), std::string(line) + "\n");
    }
}
}  // namespace
}  // namespace zelvok
