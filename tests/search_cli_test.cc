// zelvok-search end to end: its refusals from a table, keys found again on messages with known
// keys, every printed key checked with zelvok itself, and a split run against the whole run.
#include "tests/run_program.h"
#include "tests/uboat_message.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace zelvok::testing_support {
namespace {
std::string golden(const char* name)
{
    std::string text = read_file(std::string(ZELVOK_GOLDEN) + "/" + name);
    EXPECT_FALSE(text.empty()) << name;
    return text;
}

program_result search(std::vector<std::string> args, const std::string& input = "")
{
    scratch_dir dir;
    program_run run{{"zelvok-search", "--quiet"}, input, "", "", dir.path()};
    run.args.insert(run.args.end(), args.begin(), args.end());
    return run_program(run, ZELVOK_SEARCH_BIN);
}

// What zelvok deciphers with a key, letters only.
std::string decipher(const std::string& key, const std::string& cipher)
{
    scratch_dir dir;
    program_result r = run_program({{"zelvok", "-f", "-k", key}, cipher, "", "", dir.path()});
    EXPECT_EQ(r.status, 0) << key;
    std::string letters;
    for (char c : r.out)
        if (c >= 'A' && c <= 'Z')
            letters += c;
    return letters;
}

struct found {
    std::string key, at, score, plain;
};

std::vector<found> lines_of(const std::string& out)
{
    std::vector<found> keys;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        found f;
        std::istringstream fields(line);
        std::getline(fields, f.key, '\t');
        std::getline(fields, f.at, '\t');
        std::getline(fields, f.score, '\t');
        std::getline(fields, f.plain, '\t');
        EXPECT_FALSE(f.plain.empty()) << line;
        keys.push_back(f);
    }
    return keys;
}

struct error_case {
    const char* name;
    std::vector<std::string> args;
    std::string input, err;
};

TEST(SearchCli, Refusals)
{
    const std::string u = uboat_cipher;
    // clang-format off
    const error_case cases[] = {
        {"unknown_option",  {"--crib=AB", "--foo"}, u, "unrecognized option --foo"},
        {"short_option",    {"-x"}, u, "unrecognized option -x"},
        {"needs_argument",  {"--crib"}, u, "--crib needs an argument"},
        {"flag_with_value", {"--quiet=1"}, u, "--quiet does not allow for arguments"},
        {"unknown_rotor",   {"--crib=VONVON", "--rotors=I II IX"}, u, "unknown rotor 'IX' (I to VIII)"},
        {"greek_as_rotor",  {"--crib=VONVON", "--rotors=Beta ? ?"}, u, "unknown rotor 'Beta' (I to VIII)"},
        {"rotor_twice",     {"--crib=VONVON", "--rotors=II ? ii"}, u, "rotor 'ii' stands twice in --rotors"},
        {"rotor_twice_left", {"--crib=VONVON", "--rotors=II II I"}, u, "rotor 'II' stands twice in --rotors"},
        {"rotor_twice_right", {"--crib=VONVON", "--rotors=I II II"}, u, "rotor 'II' stands twice in --rotors"},
        {"two_rotors",      {"--crib=VONVON", "--rotors=I II"}, u, "--rotors takes three rotors, left to right (I to VIII or ?)"},
        {"ring_27",         {"--crib=VONVON", "--rings=1 1 1 27"}, u, "bad ring '27' (1 to 26 or ?)"},
        {"ring_0",          {"--crib=VONVON", "--rings=0 1 1 1"}, u, "bad ring '0' (1 to 26 or ?)"},
        {"ring_027",        {"--crib=VONVON", "--rings=1 1 1 027"}, u, "bad ring '027' (1 to 26 or ?)"},
        {"ring_long",       {"--crib=VONVON", "--rings=1 1 1 99999999999999999999"}, u, "bad ring '99999999999999999999' (1 to 26 or ?)"},
        {"windows_short",   {"--crib=VONVON", "--windows=AB?"}, u, "--windows takes four letters, greek to right (A to Z or ?)"},
        {"windows_digit",   {"--crib=VONVON", "--windows=AB?1"}, u, "bad windows 'AB?1' (four of A to Z or ?)"},
        {"reflector",       {"--crib=VONVON", "--reflector=a"}, u, "unknown reflector 'a' (b or c)"},
        {"greek",           {"--crib=VONVON", "--greek=Delta"}, u, "unknown greek 'Delta' (Beta or Gamma)"},
        {"plug_self",       {"--crib=VONVON", "--plugs=AB CC"}, u, "bad plug pair 'CC' (two different letters)"},
        {"plug_twice",      {"--crib=VONVON", "--plugs=AB BC"}, u, "plug pair 'BC' uses a letter plugged already"},
        {"language",        {"--crib=VONVON", "--language=fr"}, u, "unknown language 'fr' (de or en)"},
        {"top_zero",        {"--crib=VONVON", "--top=0"}, u, "bad --top '0' (1 to 10000)"},
        {"jobs_word",       {"--crib=VONVON", "--jobs=many"}, u, "bad --jobs 'many' (1 to 1024)"},
        {"effort_zero",     {"--effort=0"}, u, "bad --effort '0' (1 to 64)"},
        {"effort_past_64",  {"--crib=VONVON", "--effort=65"}, u, "bad --effort '65' (1 to 64)"},
        {"at_negative",     {"--crib=VONVON", "--at=-1"}, u, "bad --at '-1' (a number of letters, 0 or more)"},
        {"part_3_of_2",     {"--crib=VONVON", "--part=3/2"}, u, "bad --part '3/2' (K/N with 1 <= K <= N)"},
        {"part_0",          {"--crib=VONVON", "--part=0/2"}, u, "bad --part '0/2' (K/N with 1 <= K <= N)"},
        {"part_no_slash",   {"--crib=VONVON", "--part=2"}, u, "bad --part '2' (K/N with 1 <= K <= N)"},
        {"empty_message",   {"--crib=VONVON"}, "12 34\n\n", "the message has no letters"},
        {"at_without_crib", {"--at=3"}, u, "--at needs a crib (--crib=TEXT)"},
        {"state_with_crib", {"--crib=VONVON", "--state=s"}, u, "--state is for the search without a crib"},
        {"state_no_name",   {"--state="}, u, "--state needs a file name"},
        {"crib_no_letters", {"--crib=123"}, u, "the crib has no letters"},
        {"crib_too_long",   {"--crib=ABCDEFG"}, "XYZ ab", "the crib (7 letters) is longer than the message (5 letters)"},
        {"crib_past_end",   {"--crib=ABC", "--at=3"}, "XYZAB", "the crib does not fit at 3: the message has 5 letters"},
        {"crib_far_past_end", {"--crib=ABC", "--at=4294967296"}, "XYZAB", "the crib does not fit at 4294967296: the message has 5 letters"},
        {"at_past_bound",   {"--crib=ABC", "--at=1099511627777"}, "XYZAB", "bad --at '1099511627777' (a number of letters, 0 or more)"},
        {"part_past_int",   {"--crib=VONVON", "--part=1/2147483648"}, u, "bad --part '1/2147483648' (K/N with 1 <= K <= N)"},
        {"crib_on_itself",  {"--crib=vo nvo", "--at=2"}, "NC ZO VUS", "the crib cannot stand at 2: its letter 2 (O) would encipher to itself"},
        {"crib_first_on_itself", {"--crib=zx", "--at=2"}, "NC ZO VUS", "the crib cannot stand at 2: its letter 1 (Z) would encipher to itself"},
        {"two_operands",    {"--crib=AB", "a", "b"}, u, "too many operands: 'b'"},
        {"missing_file",    {"--crib=AB", "nothere"}, u, "cannot open nothere: No such file or directory"},
        {"directory",       {"--crib=AB", "."}, u, "cannot read .: Is a directory"},
        {"too_many_letters", {"--crib=AB"}, std::string(100001, 'Q'), "standard input holds more than 100000 letters, more than any message"},
        {"endless_input",   {"--crib=AB", "/dev/zero"}, u, "/dev/zero is longer than 64 MiB, more than any message"},
    };
    // clang-format on
    for (const error_case& c : cases) {
        SCOPED_TRACE(c.name);
        program_result r = search(c.args, c.input);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zelvok-search: " + c.err + "\n");
        EXPECT_EQ(r.status, 1);
    }
}

TEST(SearchCli, HelpAndVersion)
{
    const std::string help = golden("search_help.txt");
    for (const char* arg : {"-h", "--help"}) {
        program_result r = search({arg, "--rotors=I I I"});
        EXPECT_EQ(r.out, help);
        EXPECT_EQ(r.status, 0);
    }
    program_result r = search({"-v"});
    EXPECT_EQ(r.out, std::string("zelvok-search ") + ZELVOK_VERSION + "\n");
    EXPECT_EQ(r.status, 0);
}

// Every key printed deciphers the whole message as printed, and is at the crib's offset.
void check_keys(const std::vector<found>& keys, const std::string& cipher, const std::string& crib)
{
    for (const found& f : keys) {
        SCOPED_TRACE(f.key);
        EXPECT_EQ(decipher(f.key, cipher), f.plain);
        EXPECT_EQ(f.plain.substr(std::stoul(f.at), crib.size()), crib);
    }
}

TEST(SearchCli, FindsTheHistoricalKey)
{
    // clang-format off
    const std::vector<std::vector<std::string>> spaces = {
        {"--crib=VONVONJLOOKSJH", "--at=0", "--reflector=b", "--greek=Beta", "--rotors=II IV I", "--rings=1 1 1 22"},
        {"--crib=vonvonjlooksjhff", "--reflector=b", "--greek=beta", "--rotors=ii iv i", "--rings=1 1 ? 22", "--windows=V???"},
        {"--crib=VONVONJLOOKSJH", "--at=0", "--reflector=b", "--greek=Beta", "--rotors=II IV I", "--rings=001 01 1 022"},
        {"--crib=ZTERGEGNERSTANDNULACHT", "--at=92", "--rotors=II ? I", "--rings=1 1 1 ?", "--plugs=AT BL", "--windows=V???", "--top=3"},
    };
    // clang-format on
    for (const auto& args : spaces) {
        SCOPED_TRACE(args[0]);
        program_result r = search(args, uboat_cipher);
        EXPECT_EQ(r.err, "");
        ASSERT_EQ(r.status, 0);
        auto keys = lines_of(r.out);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys[0].key, uboat_key);
        EXPECT_EQ(keys[0].plain, uboat_plain);
        std::string crib = args[0].substr(7);
        std::transform(crib.begin(), crib.end(), crib.begin(), ::toupper);
        check_keys(keys, uboat_cipher, crib);
    }
}

TEST(SearchCli, FindsRandomKeys)
{
    const std::string patrol_order =
        "VONXBEFEHLSHABERXUNTERSEEBOOTEXANXALLEXBOOTEXSOFORTXAUSLAUFENXNACHXPLANQUADRATXDREIXVIERX"
        "SECHSXMELDUNGXUEBERXFEINDKONTAKTXERBETENXWETTERXGUTXSICHTXZEHNXSEEMEILENXENDEXHEILXDEMX"
        "FUEHRER";
    // Plaintexts of the naval kind, enciphered with keys drawn at random once: two-notch
    // rotors, the middle rotor stepping twice inside the crib, a three-rotor message; two
    // messages whose crib's offset is not given, one with the right rotor on its notch and the
    // middle rotor on one of its own, where states at other offsets read better near the crib
    // than the true one.
    struct message {
        std::string key, plain;
        std::vector<std::string> args;
    };
    // clang-format off
    const message messages[] = {
        {"c Gamma VI VIII VII 05 17 09 14 QDLY AK BW CM EJ FQ GU HZ IN OP RX",
         "FUNKSPRUCHXANXBEFEHLSHABERXUNTERSEEBOOTEXSTANDORTXQUADRATXANTONXZWOXDREIXVIERXWETTERXWINDXSUEDWESTXSTAERKEXFUENFXSEEGANGXVIERXSICHTXZEHNXSEEMEILENX",
         {"--crib=STANDORTXQUADRATXANTON", "--at=41", "--reflector=c", "--greek=Gamma", "--rotors=VI VIII VII", "--rings=5 17 9 14"}},
        {"b Beta III VI VIII 01 01 08 13 AUZV AN EZ HK IJ LR MQ OT PV SW UX",
         "KONVOIXMELDETXZWEIXZERSTOERERXIMXNORDENXKURSXNULXACHTXNULXGESCHWINDIGKEITXZWOELFXKNOTENXERBITTEXWEITEREXBEFEHLE",
         {"--crib=ZWEIXZERSTOERER", "--reflector=b", "--greek=Beta", "--rotors=III VI ?", "--rings=1 ? ? ?", "--windows=A???"}},
        {"b Beta VI I III 01 01 04 07 NAQL BQ CR DI EJ GH KW MT OS PX UZ", patrol_order,
         {"--crib=VONXBEFEHLSHAB", "--reflector=b", "--greek=Beta", "--rotors=VI I III", "--rings=1 1 4 7"}},
        {"c Beta III VII VI 15 11 06 17 QAMZ AB CD EF GH IJ KL MN OP QR ST", patrol_order,
         {"--crib=ALLEXBOOTEXSOF", "--reflector=c", "--greek=Beta", "--rotors=III VII VI", "--rings=15 11 6 17"}},
    };
    // clang-format on
    for (const message& m : messages) {
        SCOPED_TRACE(m.key);
        scratch_dir dir;
        program_result c =
            run_program({{"zelvok", "-f", "-k", m.key}, m.plain, "", "", dir.path()});
        ASSERT_EQ(c.status, 0);
        program_result r = search(m.args, c.out);
        ASSERT_EQ(r.status, 0) << r.err;
        auto keys = lines_of(r.out);
        ASSERT_FALSE(keys.empty());
        EXPECT_EQ(keys[0].plain, m.plain);
        check_keys(keys, c.out, m.args[0].substr(7));
    }
}

TEST(SearchCli, SharesMakeTheWholeRun)
{
    // A short crib over a small space of six wheel orders leaves many keys; the three shares
    // of a split run print, together, exactly the lines of the whole run, and threads change
    // nothing.
    const std::vector<std::string> space = {
        "--crib=VONVONJLOO", "--at=0",          "--reflector=b",  "--greek=Beta",
        "--rotors=? IV I",   "--rings=1 1 1 ?", "--windows=VJ??", "--top=10000"};
    auto run = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = space;
        args.insert(args.end(), extra.begin(), extra.end());
        program_result r = search(args, uboat_cipher);
        EXPECT_TRUE(r.status == 0 || r.status == 2) << r.err;
        return r.out;
    };
    std::string whole = run({"--jobs=3"});
    auto whole_keys = lines_of(whole);
    ASSERT_GT(whole_keys.size(), 3u);
    EXPECT_EQ(run({"--jobs=1"}), whole);
    std::vector<std::string> merged;
    for (const char* part : {"--part=1/3", "--part=2/3", "--part=3/3"}) {
        std::istringstream in(run({part}));
        // Each share's output begins with its share line.
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line.rfind("#zelvok-search share ", 0), 0u) << line;
        while (std::getline(in, line))
            merged.push_back(line);
    }
    std::vector<std::string> expected;
    std::istringstream in(whole);
    for (std::string line; std::getline(in, line);)
        expected.push_back(line);
    std::sort(merged.begin(), merged.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(merged, expected);
    check_keys(whole_keys, uboat_cipher, "VONVONJLOO");
}

// A short crib over a small space of six wheel orders, which leaves many keys, in shares.
const std::vector<std::string> merge_space = {
    "--crib=VONVONJLOO", "--at=0",          "--reflector=b", "--greek=Beta",
    "--rotors=? IV I",   "--rings=1 1 1 ?", "--windows=VJ??"};

program_result search_to(const scratch_dir& dir, std::vector<std::string> args,
                         const std::string& out, const std::string& cipher = uboat_cipher)
{
    program_run run{{"zelvok-search", "--quiet"}, cipher, "", dir.file(out), dir.path()};
    run.args.insert(run.args.end(), args.begin(), args.end());
    return run_program(run, ZELVOK_SEARCH_BIN);
}

program_result merge_in(const scratch_dir& dir, std::vector<std::string> files)
{
    program_run run{{"zelvok-search", "--merge"}, "", "", "", dir.path()};
    run.args.insert(run.args.end(), files.begin(), files.end());
    return run_program(run, ZELVOK_SEARCH_BIN);
}

std::vector<std::string> with(std::vector<std::string> args, std::vector<std::string> more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(SearchCli, MergedSharesPrintTheWholeRun)
{
    // With --top the shares' best lines are more than the whole run's; with every key, keys
    // that two shares find alike are printed once. In any order of the files, or all shares
    // in one file, the merge prints the whole run's output byte for byte.
    for (const char* top : {"--top=3", "--top=10000"}) {
        SCOPED_TRACE(top);
        scratch_dir dir;
        program_result whole = search_to(dir, with(merge_space, {top}), "whole");
        ASSERT_EQ(whole.status, 0) << whole.err;
        std::string all;
        for (const char* k : {"1", "2", "3"}) {
            program_result r =
                search_to(dir, with(merge_space, {top, std::string("--part=") + k + "/3"}), k);
            ASSERT_TRUE(r.status == 0 || r.status == 2) << r.err;
            std::string out = read_file(dir.file(k));
            EXPECT_EQ(out.rfind(std::string("#zelvok-search share ") + k + "/3 search ", 0), 0u)
                << out;
            all += out;
        }
        write_file(dir.file("all"), all);
        for (const auto& files :
             std::vector<std::vector<std::string>>{{"1", "2", "3"}, {"3", "1", "2"}, {"all"}}) {
            program_result m = merge_in(dir, files);
            EXPECT_EQ(m.err, "");
            EXPECT_EQ(m.status, 0);
            EXPECT_EQ(m.out, read_file(dir.file("whole")));
        }
    }
    // A share's line says so also when it found no key; the merge of none prints none.
    scratch_dir dir;
    std::vector<std::string> none = {"--crib=VONVONJLOOKSJHFFTTTEINSEI",
                                     "--at=0",
                                     "--reflector=b",
                                     "--greek=Beta",
                                     "--rotors=I II III",
                                     "--rings=1 1 1 ?"};
    program_result r = search_to(dir, with(none, {"--part=1/1"}), "s");
    EXPECT_EQ(r.status, 2);
    std::string out = read_file(dir.file("s"));
    EXPECT_EQ(out.substr(out.size() - 34), " top 1 language de crib 25 keys 0\n") << out;
    program_result m = merge_in(dir, {"s"});
    EXPECT_EQ(m.out, "");
    EXPECT_EQ(m.err, "");
    EXPECT_EQ(m.status, 2);
    // --estimate prints no share line.
    program_result e = search_to(dir, with(none, {"--part=1/2", "--estimate"}), "e");
    EXPECT_EQ(e.status, 0);
    EXPECT_EQ(read_file(dir.file("e")).find("#zelvok-search"), std::string::npos);
}

TEST(SearchCli, MergeRefusesWhatIsNotTheWholeRun)
{
    scratch_dir dir;
    const std::vector<std::string> space = with(merge_space, {"--top=3"});
    // Each share holds three keys.
    for (const char* k : {"1", "2", "3"})
        ASSERT_NE(search_to(dir, with(space, {std::string("--part=") + k + "/3"}), k).status, 1);
    // Share 2 of other searches: another window, another message, another split, another --top.
    std::vector<std::string> other = space;
    other[6] = "--windows=VK??";
    ASSERT_NE(search_to(dir, with(other, {"--part=2/3"}), "other_arguments").status, 1);
    std::string message = uboat_cipher;
    message.back() = message.back() == 'A' ? 'B' : 'A';
    ASSERT_NE(search_to(dir, with(space, {"--part=2/3"}), "other_message", message).status, 1);
    ASSERT_NE(search_to(dir, with(space, {"--part=2/4"}), "other_split").status, 1);
    ASSERT_NE(search_to(dir, with(merge_space, {"--top=2", "--part=2/3"}), "other_top").status, 1);
    ASSERT_NE(search_to(dir, with(space, {"--effort=2", "--part=2/3"}), "other_effort").status, 1);
    const std::string two = read_file(dir.file("2"));
    ASSERT_EQ(std::count(two.begin(), two.end(), '\n'), 4) << two;
    write_file(dir.file("cut_line"), two.substr(0, two.rfind('\n', two.size() - 2) + 1));
    write_file(dir.file("no_end"), two.substr(0, two.size() - 1));
    write_file(dir.file("keys_only"), two.substr(two.find('\n') + 1));
    write_file(dir.file("empty"), "");
    std::string edited = two;
    edited.insert(edited.find("\tVONVON") + 1, "x");  // a decipherment not in capitals
    write_file(dir.file("bad_key"), edited);
    std::string header = two.substr(0, two.find('\n') + 1);
    write_file(dir.file("bad_header"), two + header.substr(0, 30) + "\n");
    std::string other_crib = two;
    other_crib.replace(other_crib.find(" crib 10 "), 9, " crib 11 ");
    write_file(dir.file("other_crib"), other_crib);

    const std::string missing_2 = "zelvok-search: missing share 2 of 3\n";
    // clang-format off
    const struct {
        const char* name;
        std::vector<std::string> files;
        std::string err;
    } cases[] = {
        {"missing_share",   {"1", "3"},                    missing_2},
        {"missing_shares",  {"2"},                         "zelvok-search: missing shares 1, 3 of 3\n"},
        {"other_arguments", {"1", "other_arguments", "3"}, "zelvok-search: other_arguments: share 2/3 is of a search with other arguments than 1\n" + missing_2},
        {"other_message",   {"1", "other_message", "3"},   "zelvok-search: other_message: share 2/3 is of another message than 1\n" + missing_2},
        {"other_split",     {"1", "other_split", "3"},     "zelvok-search: other_split: share 2/4 is of a split into 4 shares, 1 of one into 3\n" + missing_2},
        {"other_top",       {"1", "other_top", "3"},       "zelvok-search: other_top: share 2/3 keeps the best 2 keys, 1 the best 3\n" + missing_2},
        {"other_crib",      {"1", "other_crib", "3"},      "zelvok-search: other_crib: share 2/3 is of a search with other arguments than 1\n" + missing_2},
        {"other_effort",    {"1", "other_effort", "3"},    "zelvok-search: other_effort: share 2/3 is of a search with other arguments than 1\n" + missing_2},
        {"twice",           {"1", "2", "3", "2"},          "zelvok-search: 2: share 2/3 comes twice (also in 2)\n"},
        {"cut_line",        {"1", "cut_line", "3"},        "zelvok-search: cut_line: share 2/3 is cut short: 2 of its 3 key lines\n" + missing_2},
        {"no_line_end",     {"1", "no_end", "3"},          "zelvok-search: no_end: share 2/3 is cut short: its last line has no line end\n" + missing_2},
        {"keys_only",       {"1", "keys_only", "3"},       "zelvok-search: keys_only: not the output of a share (no share line at its start)\n" + missing_2},
        {"empty",           {"1", "empty", "3"},           "zelvok-search: empty: empty, not the output of a share\n" + missing_2},
        {"bad_key_line",    {"1", "bad_key", "3"},         "zelvok-search: bad_key: line 2 of share 2/3 is not a key line\n" + missing_2},
        {"bad_share_line",  {"1", "bad_header", "3"},      "zelvok-search: bad_header: line 5 is a damaged share line\n"},
        {"no_such_file",    {"1", "2", "3", "nothere"},    "zelvok-search: nothere: cannot open: No such file or directory\n"},
        {"endless_file",    {"/dev/zero"},                 "zelvok-search: /dev/zero: line 1 is longer than any line of a share\n"},
        {"no_files",        {},                            "zelvok-search: --merge needs the shares' files\n"},
        {"other_option",    {"--top=3", "1", "2", "3"},    "zelvok-search: --merge takes the shares' files and no other option: --top\n"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program_result r = merge_in(dir, c.files);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
    }
}

TEST(SearchCli, KeysThatFitALongCribReadAsRealTextBelowTheBarWithoutOne)
{
    // A share's keys as a merge reads them: a decipherment of 60 letters that scores under
    // the bar of real text, but over the lower one of a key that fits a crib of ten letters
    // or more. The run's status and the merge's follow the same bars.
    const std::string key = "b Beta II IV I 01 01 01 22 VJNA AT BL DF GJ HM NW OP QY RZ VX";
    const std::string plain(60, 'E');
    // clang-format off
    const struct {
        const char* crib;  // the share line's crib field, if any
        const char* offset;
        int score;
        int status;
    } cases[] = {
        {"",         "-", 10000, 2},
        {" crib 9",  "0", 10000, 2},
        {" crib 10", "0", 10000, 0},
        {" crib 40", "0", 10000, 0},
        {" crib 12", "0",  9000, 2},
        {"",         "-", 11000, 0},
    };
    // clang-format on
    scratch_dir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.crib) + " " + std::to_string(c.score));
        write_file(dir.file("share"),
                   "#zelvok-search share 1/1 search 0000000000000001 message 0000000000000002 "
                   "top 1 language de" +
                       std::string(c.crib) + " keys 1\n" + key + "\t" + c.offset + "\t" +
                       std::to_string(c.score) + "\t" + plain + "\n");
        program_result r = merge_in(dir, {"share"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.err,
                  c.status == 2 ? "zelvok-search: no decipherment reads as real text\n" : "");
    }
}

TEST(SearchCli, AMessageTooShortToReadIsNeverRealText)
{
    // Under three letters there is no triple to read: the keys are printed, and the status
    // says that none reads as real text, with a crib and without. Without a crib, a message too
    // short for even the likeliest triples to reach the bar (25 letters of German) is said to
    // be so before the search; one letter more, and it is searched as any other.
    const std::string none = "zelvok-search: no decipherment reads as real text\n";
    auto told = [](int letters) {
        return "zelvok-search: no decipherment of " + std::to_string(letters) +
               " letters can read as real text (that takes 26 letters or more): the best keys "
               "found are printed, with status 2\n";
    };
    const struct {
        std::string message;
        std::vector<std::string> crib;
        std::string err;
    } cases[] = {
        {"QW", {}, told(2) + none},
        {"QW", {"--crib=AB", "--at=0"}, none},
        {std::string(25, 'Q'), {}, told(25) + none},
        {std::string(26, 'Q'), {}, none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message + (c.crib.empty() ? "" : " with a crib"));
        std::vector<std::string> args = {"--reflector=b", "--greek=Beta", "--rotors=I II III",
                                         "--rings=1 1 1 1", "--windows=AAAA"};
        args.insert(args.end(), c.crib.begin(), c.crib.end());
        program_result r = search(args, c.message);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_NE(r.out, "");
    }
}

TEST(SearchCli, GenuineTrafficReadsAsRealTextOnRunsOfFour)
{
    // The first 100 letters of the U-264 message, clipped and garbled as genuine traffic is,
    // score under the bar on triples; on runs of four they read as real text, and the key
    // found from them, its plugs and windows given, comes with status 0.
    program_result r =
        search({"--reflector=b", "--greek=Beta", "--rotors=II IV I", "--rings=1 1 1 22",
                "--windows=VJNA", "--plugs=AT BL DF GJ HM NW OP QY RZ VX"},
               uboat_cipher.substr(0, 100));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, uboat_key + "\t-\t14292\t" + uboat_plain.substr(0, 100) + "\n");
}

TEST(SearchCli, NoKeyFitsTheCrib)
{
    program_result r = search({"--crib=VONVONJLOOKSJHFFTTTEINSEI", "--at=0", "--reflector=b",
                               "--greek=Beta", "--rotors=I II III", "--rings=1 1 1 ?"},
                              uboat_cipher);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 2);
}

TEST(SearchCli, AnEmptyShareSaysSo)
{
    // More shares than the space has parts to share out: the shares past them hold nothing.
    // clang-format off
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"ciphertext_only", {"--reflector=b", "--greek=Beta", "--rotors=II IV I", "--rings=1 1 1 22", "--windows=VJ??", "--part=2/1000"},
         "zelvok-search: share 2/1000 is empty: --part=K/N takes N up to 1 here\n"},
        {"crib",            {"--crib=VONVON", "--at=0", "--reflector=b", "--greek=Beta", "--rotors=II IV I", "--rings=1 1 1 22", "--windows=VJ??", "--part=5/1000000"},
         "zelvok-search: share 5/1000000 is empty: --part=K/N takes N up to "},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program_result r = search(c.args, uboat_cipher);
        EXPECT_EQ(r.status, 2);
        // Its share line with no key, so that a merge of every share's output counts it.
        EXPECT_EQ(r.out.substr(0, 22), "#zelvok-search share " + c.args.back().substr(7, 1));
        EXPECT_NE(r.out.find(" keys 0\n"), std::string::npos);
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    }
}

TEST(SearchCli, Estimate)
{
    program_result r = search({"--crib=VONVONJLOOKSJHFFTTTEINSEI", "--at=0", "--reflector=b",
                               "--greek=Beta", "--estimate"},
                              uboat_cipher);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find(' ')), "6832705152");

    // The time is for the threads that can run at once: no more than the processors.
    cpu_set_t set;
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const std::string processors = std::to_string(CPU_COUNT(&set));
    const std::vector<std::string> crib = {"--crib=VONVONJLOOKSJH", "--at=0", "--reflector=b",
                                           "--greek=Beta", "--rotors=II IV I"};
    const std::vector<std::string> no_crib = {"--reflector=b", "--greek=Beta", "--rotors=II IV I",
                                              "--rings=1 1 1 22"};
    for (const auto* space : {&crib, &no_crib})
        for (const auto& [jobs, threads] :
             {std::pair<std::string, std::string>{"1", "1"}, {"1024", processors}}) {
            SCOPED_TRACE(space->front() + " --jobs=" + jobs);
            std::vector<std::string> args = *space;
            args.insert(args.end(), {"--estimate", "--jobs=" + jobs});
            program_result e = search(args, uboat_cipher);
            EXPECT_EQ(e.status, 0) << e.err;
            const std::string end = " on " + threads + " threads\n";
            ASSERT_GE(e.out.size(), end.size());
            EXPECT_EQ(e.out.substr(e.out.size() - end.size()), end) << e.out;
        }

    // More effort: at 4, the climbs counted grow by a second round of the units that climbs
    // some three times as much as the first.
    auto climbs = [&](std::vector<std::string> args) {
        args.push_back("--estimate");
        program_result e = search(args, uboat_cipher);
        EXPECT_EQ(e.status, 0) << e.err;
        std::size_t end = e.out.find(" plugboard climbs at most");
        std::size_t from = e.out.rfind(' ', end - 1);
        EXPECT_NE(end, std::string::npos) << e.out;
        return end == std::string::npos ? 0.0 : std::stod(e.out.substr(from + 1, end - from - 1));
    };
    double usual = climbs(no_crib), harder = climbs(with(no_crib, {"--effort=4"}));
    EXPECT_GT(harder, 3.5 * usual);
    EXPECT_LT(harder, 5.0 * usual);
}

// Every way out that writes standard output says once that it could not, with status 1.
TEST(SearchCli, FullStandardOutput)
{
    const std::string crib_search[] = {"--crib=VONVONJLOOKSJH", "--at=0",
                                       "--reflector=b",         "--greek=Beta",
                                       "--rotors=II IV I",      "--rings=1 1 1 22"};
    // clang-format off
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"--version"},
        {"--estimate", "--crib=VONVONJLOOKSJH", "--at=0", "--rotors=II IV I", "--rings=1 1 1 22"},
        {std::begin(crib_search), std::end(crib_search)},
        {"--reflector=b", "--greek=Beta", "--rotors=II IV I", "--rings=1 1 1 22", "--windows=VJ??"},
    };
    // clang-format on
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        scratch_dir dir;
        program_run run{{"zelvok-search", "--quiet"}, uboat_cipher, "", "/dev/full", dir.path()};
        run.args.insert(run.args.end(), args.begin(), args.end());
        program_result r = run_program(run, ZELVOK_SEARCH_BIN);
        EXPECT_EQ(r.err, "zelvok-search: cannot write standard output\n");
        EXPECT_EQ(r.status, 1);
    }
}

// The search from the ciphertext alone on the U-264 message, its wheels and rings known and
// the left and middle windows: 26 greek offsets (units), each with every right window.
const std::vector<std::string> no_crib_space = {"--reflector=b",    "--greek=Beta",
                                                "--rotors=II IV I", "--rings=1 1 1 22",
                                                "--windows=?JN?",   "--top=3"};

program_result search_in(const scratch_dir& dir, std::vector<std::string> args,
                         int interrupt_after_ms = 0)
{
    program_run run{{"zelvok-search", "--quiet"}, uboat_cipher, "", "", dir.path()};
    run.args.insert(run.args.end(), args.begin(), args.end());
    run.interrupt_after_ms = interrupt_after_ms;
    return run_program(run, ZELVOK_SEARCH_BIN);
}

TEST(SearchCli, WithoutACribFindsTheHistoricalKey)
{
    scratch_dir dir;
    std::vector<std::string> args = no_crib_space;
    args[4] = "--windows=VJ??";
    program_result r = search_in(dir, args);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.status, 0);
    // The unit's climbs stop at the key that reads as real text: here the first.
    auto keys = lines_of(r.out);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].key, uboat_key);
    EXPECT_EQ(keys[0].at, "-");
    EXPECT_EQ(keys[0].plain, uboat_plain);
    EXPECT_EQ(decipher(keys[0].key, uboat_cipher), keys[0].plain);
}

// A search from the ciphertext alone that ends with status 0 and prints key first, its
// decipherment beginning with plain.
void expect_first_key(const std::vector<std::string>& args, const std::string& cipher,
                      const std::string& key, const std::string& plain)
{
    program_result r = search(args, cipher);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.status, 0);
    auto keys = lines_of(r.out);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys[0].key, key);
    EXPECT_EQ(keys[0].plain.substr(0, plain.size()), plain);
}

TEST(SearchCli, WithoutACribAShortMessageIsClimbedWhereTheFirstPassRanksItLow)
{
    // 100 letters: the first pass ranks the true state past the sixteen of the unit's 676 that
    // a large space would climb (1,204th of 17,576 with the left window open); a space this
    // small is climbed whole.
    const std::string cipher =
        "EGBRDRSKGZAVTYBGOGHYARILATAEKFBYRXMFZZISSWVUBELLBTTRMWJCKSOTYJUIAYAG"
        "TNKDVPERYPDOHIKFIAITGZNCQDVTWPLZ";
    expect_first_key({"--jobs=4", "--reflector=c", "--greek=Gamma", "--rotors=V VII II",
                      "--rings=3 11 20 8", "--windows=KE??"},
                     cipher, "c Gamma V VII II 03 11 20 08 KEZY AQ BW CL DO EF GT HX IV JN MS",
                     "MINENFELDXVORXDERXFLUSSMUENDUNG");
}

TEST(SearchCli, WithoutACribASmallSpaceClimbsDeeperWhenNothingReadsAsRealText)
{
    // 60 letters, the greek and left windows given: 676 start states, whose first climbs miss
    // the board (nothing reads as real text after them, and the run ended there with status 2);
    // climbing every state again with 31 times their restarts finds it.
    const std::string cipher = "LINMYMRKTTXDRBJUTZSFNGVCSDALRMSWWQNLUQMJYQTEOEUFHTORZZKXFPHO";
    expect_first_key({"--jobs=4", "--reflector=b", "--greek=Beta", "--rotors=I III V",
                      "--rings=8 22 4 25", "--windows=QE??"},
                     cipher, "b Beta I III V 08 22 04 25 QEIH AU BG EM FH KR LT NW OX PS VY",
                     "XNICHTXDIRTKTXANGEGEBEN");
}

TEST(SearchCli, EachDeciphermentIsPrintedOnce)
{
    // Settings that differ only where the message cannot tell (a left and middle window of
    // the double step, a free letter's plug) give the same letters: one line for them, the
    // smallest key. Without a crib, the one unit's climbed states all count, none reading as
    // real text: --top keys come out.
    // clang-format off
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::size_t lines;  // 0: more than three
    } cases[] = {
        {"ciphertext_only", {"--reflector=b", "--greek=Beta", "--rotors=II IV I", "--rings=1 1 1 22", "--windows=I??W", "--top=3"}, 3},
        {"crib",            {"--crib=VONVONJLOO", "--at=0", "--reflector=b", "--greek=Beta", "--rotors=II IV I", "--rings=1 1 1 ?", "--windows=VJ??", "--top=10000"}, 0},
        {"crib_top",        {"--crib=VONVONJLOO", "--at=0", "--reflector=b", "--greek=Beta", "--rotors=II IV I", "--rings=1 1 1 ?", "--windows=VJ??", "--top=3"}, 3},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        program_result r = search(c.args, uboat_cipher);
        EXPECT_NE(r.status, 1) << r.err;
        auto keys = lines_of(r.out);
        if (c.lines)
            EXPECT_EQ(keys.size(), c.lines);
        else
            EXPECT_GT(keys.size(), 3u);
        std::vector<std::string> texts;
        for (const found& f : keys) {
            texts.push_back(f.at + " " + f.plain);
            EXPECT_EQ(decipher(f.key, uboat_cipher), f.plain) << f.key;
        }
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(std::adjacent_find(texts.begin(), texts.end()), texts.end())
            << "a decipherment printed twice:\n"
            << r.out;
        // Of the windows ICJW and IDKW, which give the same letters, the smaller is printed.
        EXPECT_EQ(r.out.find(" IDKW "), std::string::npos) << r.out;
    }
}

// The whole run of the program on many threads and units: both searches linked into one
// program, each with its own ranking of states.
TEST(SearchCli, WithoutACribOnEveryThread)
{
    scratch_dir dir;
    std::vector<std::string> args = no_crib_space;
    // Every window unknown but the right one: 26 units of 676 states.
    args.erase(args.begin() + 4, args.end());
    args.push_back("--windows=???A");
    args.push_back("--jobs=8");
    program_result r = search_in(dir, args);
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(r.status, 0);
    auto keys = lines_of(r.out);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys[0].plain, uboat_plain);
}

TEST(SearchCli, InterruptedRunResumesWhereItStopped)
{
    scratch_dir dir;
    std::vector<std::string> args = no_crib_space;
    args.push_back("--jobs=1");
    auto start = std::chrono::steady_clock::now();
    program_result whole = search_in(dir, args);
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    ASSERT_EQ(whole.status, 0) << whole.err;
    auto keys = lines_of(whole.out);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[0].key, uboat_key);
    for (const found& k : keys)
        EXPECT_EQ(decipher(k.key, uboat_cipher), k.plain) << k.key;

    // Ctrl-C: nothing printed, status 130, the place saved; the same arguments go on from it
    // (on other threads) and print what the unbroken run printed.
    std::string state = dir.file("state");
    args.push_back("--state=" + state);
    // Halfway, by the unbroken run's time. The run's speed varies with whatever else the machine
    // is doing, so the moment is moved, as in a bisection, while the run ends before it or is
    // stopped before it has done any unit.
    program_result stopped;
    std::string saved;
    for (int attempt = 0, early = 0, late = 2 * static_cast<int>(took.count()) + 20; attempt < 10;
         ++attempt) {
        int wait = (early + late) / 2;
        std::remove(state.c_str());
        stopped = search_in(dir, args, wait);
        saved = read_file(state);
        if (stopped.status != 130)
            late = wait;  // it ended first
        else if (saved.find("\nnext 0\n") != std::string::npos)
            early = wait;  // nothing was done yet
        else
            break;
    }
    EXPECT_EQ(stopped.status, 130) << "the run ended before every interrupt";
    EXPECT_EQ(stopped.out, "");
    EXPECT_EQ(stopped.err, "");
    EXPECT_NE(saved.find("\nnext "), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\nnext 0\n"), std::string::npos)
        << "no unit was done before any interrupt";
    std::vector<std::string> resumed_args = args;
    resumed_args[resumed_args.size() - 2] = "--jobs=3";
    program_result resumed = search_in(dir, resumed_args);
    EXPECT_EQ(resumed.err, "");
    EXPECT_EQ(resumed.status, 0);
    EXPECT_EQ(resumed.out, whole.out);
    // A finished run's state prints its answer again.
    program_result again = search_in(dir, args);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, whole.out);
}

TEST(SearchCli, RefusesStateFilesItCannotTrust)
{
    scratch_dir dir;
    std::vector<std::string> args = no_crib_space;
    args[4] = "--windows=VJ??";
    std::string state = dir.file("state");
    args.push_back("--state=" + state);
    program_result first = search_in(dir, args);
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string good = read_file(state);
    ASSERT_NE(good.find("\nkey "), std::string::npos) << good;

    std::string edited = good;
    edited[edited.find("\nkey ") + 5] = edited[edited.find("\nkey ") + 5] == '9' ? '8' : '9';
    std::vector<std::string> other = args;
    other[5] = "--top=2";
    std::vector<std::string> harder = args;
    harder.push_back("--effort=2");
    // A file written with care to pass the check (its checksum is FNV-1a, no secret) whose
    // next unit lies past the share's one unit.
    std::string forged = good.substr(0, good.find("check "));
    forged.replace(forged.find("\nnext 1\n"), 8, "\nnext 2\n");
    std::uint64_t sum = 0xcbf29ce484222325u;
    for (char ch : forged)
        sum = (sum ^ static_cast<unsigned char>(ch)) * 0x100000001b3u;
    char check[32];
    std::snprintf(check, sizeof check, "check %016llx\n", static_cast<unsigned long long>(sum));
    forged += check;
    const std::string damaged = "damaged (cut short, changed or not a state file)";
    // clang-format off
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> args;
        std::string why;
    } cases[] = {
        {"cut_short",       good.substr(0, good.size() / 2), args,  damaged},
        {"edited",          edited,                          args,  damaged},
        {"empty",           "",                              args,  damaged},
        {"other_arguments", good,                            other, "written by a run with other arguments"},
        {"other_effort",    good,                            harder, "written by a run with other arguments"},
        {"past_the_share",  forged,                          args,  "its unit lies outside the share"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(state, c.text);
        program_result r = search_in(dir, c.args);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zelvok-search: refusing state file " + state + ": " + c.why + "\n");
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(state), c.text) << "a refused state file is left as it was";
    }
}
}  // namespace
}  // namespace zelvok::testing_support
