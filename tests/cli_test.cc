// The program end to end: arguments, standard input and files in; standard output, standard
// error, exit status and files out, compared exactly.
#include "tests/run_program.h"
#include "tests/uboat_message.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace zelvok::testing_support {
namespace {
// The fixed texts as the golden files under tests/golden hold them, written apart from the
// program's own copies, with the version and the program's name put in.
std::string golden(const char* name, const char* program = "zelvok")
{
    std::string path = std::string(ZELVOK_GOLDEN) + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        ADD_FAILURE() << "cannot read " << path;
    std::string text;
    for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;)
        text += static_cast<char>(c);
    if (f != nullptr)
        std::fclose(f);
    for (auto [key, value] :
         {std::pair<std::string, std::string>{"@VERSION@", ZELVOK_VERSION}, {"@PROGRAM@", program}})
        for (std::size_t at; (at = text.find(key)) != std::string::npos;)
            text.replace(at, key.size(), value);
    return text;
}

const std::string version = golden("version.txt");
const std::string banner = golden("banner.txt");
const std::string default_line = "b Beta I II III 01 01 01 01 AAAA\n";

std::string after_banner(const std::string& rest) { return banner + default_line + "> " + rest; }

const std::string usage = golden("usage.txt");
const std::string license = golden("license.txt");
const std::string help = golden("help.txt");

// A file in the scratch directory: before the run it is made; after it, it is compared, and
// std::nullopt means it must not exist.
struct file_state {
    std::string name;
    std::optional<std::string> content;
};

struct cli_case {
    const char* name;
    std::vector<std::string> args;  // after argv[0], which is "zelvok"
    std::string input;
    std::string out, err;
    int status;
    std::vector<file_state> before = {}, after = {};
};

void run_cases(const std::vector<cli_case>& cases)
{
    for (const cli_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        for (const file_state& f : c.before)
            write_file(dir.file(f.name), *f.content);
        program_run run{{"zelvok"}, c.input, "", "", dir.path()};
        run.args.insert(run.args.end(), c.args.begin(), c.args.end());
        program_result r = run_program(run);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, c.status);
        for (const file_state& f : c.after) {
            if (f.content)
                EXPECT_EQ(read_file(dir.file(f.name)), *f.content) << f.name;
            else
                EXPECT_NE(access(dir.file(f.name).c_str(), F_OK), 0) << f.name << " exists";
        }
    }
}

TEST(Cli, InformationOptions)
{
    run_cases({
        {"help", {"-h"}, "", usage, "", 0},
        {"help_long", {"--help"}, "", usage, "", 0},
        {"version", {"-v"}, "", version, "", 0},
        {"version_long", {"--version"}, "", version, "", 0},
        {"version_in_cluster", {"-fv"}, "", version, "", 0},
        {"license", {"-l"}, "", license, "", 0},
        {"license_long", {"--license"}, "", license, "", 0},
        {"first_wins_help", {"-h", "-x"}, "", usage, "", 0},
        {"first_wins_error", {"-x", "-h"}, "", "", "zelvok: unrecognized option -x\n", 1},
    });
}

TEST(Cli, HelpNamesTheProgramAsInvoked)
{
    if (wrapped())
        GTEST_SKIP() << "a checker finds the program on PATH by its name alone";
    scratch_dir dir;
    program_result r = run_program({{"./bin/my zelvok", "--help"}, "", "", "", dir.path()});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
              "Usage: ./bin/my zelvok [OPTION]... [ SOURCE DEST ]");
    EXPECT_EQ(r.out.substr(r.out.find('\n')), usage.substr(usage.find('\n')));
}

TEST(Cli, OptionErrors)
{
    run_cases({
        {"unknown_short", {"-x"}, "", "", "zelvok: unrecognized option -x\n", 1},
        {"unknown_in_cluster", {"-fx"}, "", "", "zelvok: unrecognized option -x\n", 1},
        {"unknown_long_value", {"--foo=bar"}, "", "", "zelvok: unrecognized option --foo\n", 1},
        {"no_abbreviation", {"--he"}, "", "", "zelvok: unrecognized option --he\n", 1},
        {"case_counts", {"--HELP"}, "", "", "zelvok: unrecognized option --HELP\n", 1},
        {"high_bytes", {"-\xff"}, "", "", "zelvok: unrecognized option -\xff\n", 1},
        {"high_bytes_long",
         {"--\xe9t\xe9=\x80"},
         "",
         "",
         "zelvok: unrecognized option --\xe9t\xe9\n",
         1},
        {"high_bytes_key",
         {"-k", "b Beta I II III 1 1 1 1 AAAA \xc3\xa9"},
         "",
         "Bad plugboard setting\n",
         "",
         1},
        {"high_bytes_operand", {"\xe9\xff", "out"}, "", "", "zelvok: cannot open \xe9\xff\n", 1},
        {"key_missing", {"-k"}, "", "", "zelvok: -k needs an argument\n", 1},
        {"key_missing_cluster", {"-fk"}, "", "", "zelvok: -k needs an argument\n", 1},
        {"key_long_missing", {"--key"}, "", "", "zelvok: --key needs an argument\n", 1},
        {"help_value", {"--help=x"}, "", "", "zelvok: --help does not allow for arguments\n", 1},
        {"filter_value",
         {"--filter=yes"},
         "",
         "",
         "zelvok: --filter does not allow for arguments\n",
         1},
    });
}

// The text in groups of four letters, five groups to a line.
std::string in_groups(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i > 0)
            out += i % 20 == 0 ? "\n" : i % 4 == 0 ? " " : "";
        out += text[i];
    }
    return out + "\n";
}

TEST(Cli, KeysAndFilter)
{
    run_cases({
        {"filter_empty", {"-f"}, "", "", "", 0},
        {"filter", {"-f"}, "AAAAA\n", "BDZGO\n", "", 0},
        {"filter_long", {"--filter"}, "aaaaa", "bdzgo", "", 0},
        {"rotors_run_across_lines", {"-f"}, "A\nA\n", "B\nD\n", "", 0},
        {"non_letters_do_not_step",
         {"-f"},
         std::string("A\0\r\n1A\x80\xff.A@[`{AA", 16),
         std::string("B\0\r\n1D\x80\xff.Z@[`{GO", 16),
         "",
         0},
        {"default_key", {"-f", "-k", "b Beta I II III 01 01 01 01 AAAA"}, "AAAAA", "BDZGO", "", 0},
        {"key_any_case_and_spacing",
         {"-k", "  B beta i ii iii 1 1 1 1 aaaa\r\n", "-f"},
         "AAAAA",
         "BDZGO",
         "",
         0},
        {"historical_decipher", {"-f", "-k", uboat_key}, uboat_cipher, uboat_plain, "", 0},
        // As "$(cat keyfile)" gives it: one indented pair a line, past 251 characters.
        {"key_over_lines",
         {"-f", "-k",
          "b Beta II IV I 01 01 01 22 VJNA" + std::string("\n                        AT") +
              "\n                        BL\n                        DF" +
              "\n                        GJ\n                        HM" +
              "\n                        NW\n                        OP" +
              "\n                        QY\n                        RZ" +
              "\n                        VX\n"},
         uboat_cipher,
         uboat_plain,
         "",
         0},
        {"historical_encipher", {"--key=" + uboat_key, "-f"}, uboat_plain, uboat_cipher, "", 0},
        {"historical_in_groups",
         {"-fk" + uboat_key},
         in_groups(uboat_cipher),
         in_groups(uboat_plain),
         "",
         0},
        // A three-rotor message: reflector b with Beta at A and ring 01 stands for reflector B.
        {"historical_three_rotor",
         {"-f", "-k", "b Beta III VI VIII 01 01 08 13 AUZV AN EZ HK IJ LR MQ OT PV SW UX"},
         "YKAENZAPMSCHZBFOCUVMRMDPYCOFHADZIZMEFXTHFLOLPZLFGGBOTGOXGRETDWTJIQHLMXVJWKZUASTR",
         "STEUEREJTANAFJORDJANSTANDORTQUAAACCCVIERNEUNNEUNZWOFAHRTZWONULSMXXSCHARNHORSTHCO",
         "",
         0},
        {"two_keys_add_pairs",
         {"-k", "b Beta I II III 1 1 1 1 AAAA AB", "-k", "b Beta I II III 1 1 1 1 AAAA CD", "-f"},
         "AAAAA",
         "BJLDS",
         "",
         0},
        {"key_then_version", {"-k", "c Gamma V VI VII 2 3 4 5 ABCD", "-v"}, "", version, "", 0},
        {"version_then_bad_key",
         {"-v", "-k", "b Beta I I II 01 01 01 01 AAAA"},
         "",
         version,
         "",
         0},
    });
}

TEST(Cli, BadKeys)
{
    // A key of n characters whose last two are the pair AZ: however long, all of it is read.
    auto key_of = [](std::size_t n) {
        std::string base = "b Beta I II III 1 1 1 1 AAAA";
        return base + std::string(n - 2 - base.size(), ' ') + "AZ";
    };
    run_cases({
        {"bad_rotor", {"-k", "b Beta I I II 01 01 01 01 AAAA"}, "", "Bad rotor setting\n", "", 1},
        {"bad_key_before_version",
         {"-k", "b Beta I I II 01 01 01 01 AAAA", "-v"},
         "",
         "Bad rotor setting\n",
         "",
         1},
        {"empty_key", {"--key="}, "", "Bad rotor setting\n", "", 1},
        {"unquoted_key", {"-k", "b", "Beta", "I", "II", "III"}, "", "Bad rotor setting\n", "", 1},
        {"sixth_name_is_a_ring",
         {"-k", "b Beta I II III IV 1 1 1 AAAA"},
         "",
         "Bad ring setting\n",
         "",
         1},
        {"three_rings", {"-k", "b Beta I II III 1 1 1 AAAA"}, "", "Bad ring setting\n", "", 1},
        {"ring_of_30_digits",
         {"-f", "-k", "b Beta I II III 1 1 1 " + std::string(29, '0') + "1 AAAA"},
         "",
         "",
         "",
         0},
        {"huge_ring",
         {"-k", "b Beta I II III 1 1 1 " + std::string(30, '9') + " AAAA"},
         "",
         "Bad ring setting\n",
         "",
         1},
        {"no_positions", {"-k", "b Beta I II III 1 1 1 1"}, "", "Bad formatted bases\n", "", 1},
        {"bad_pair",
         {"-k", "b Beta I II III 1 1 1 1 AAAA AB CDE"},
         "",
         "Bad plugboard setting\n",
         "",
         1},
        {"key_of_250", {"-f", "-k", key_of(250)}, "A", "U", "", 0},
        {"key_of_251", {"-f", "-k", key_of(251)}, "A", "U", "", 0},
        {"key_of_252", {"-f", "-k", key_of(252)}, "A", "U", "", 0},
        {"key_of_5000", {"-f", "-k", key_of(5000)}, "A", "U", "", 0},
        {"long_key_ending_in_bad_pair",
         {"-f", "-k", key_of(250) + "C"},
         "A",
         "Bad plugboard setting\n",
         "",
         1},
        {"key_of_10000",
         {"-f", "-k", "b Beta I II III 1 1 1 1 AAAA" + std::string(9972, ' ')},
         "A",
         "B",
         "",
         0},
        {"key_then_error",
         {"-k", "b Beta I II III 1 1 1 1 AAAA", "-x"},
         "",
         "",
         "zelvok: unrecognized option -x\n",
         1},
    });
}

TEST(Cli, OperandsAndFiles)
{
    const std::string all_bytes = [] {
        std::string s;
        for (int i = 0; i < 256; ++i)
            s += static_cast<char>(i);
        return s;
    }();
    std::string all_bytes_out = all_bytes;
    const std::string upper = "BJELRQZVJWARXSNBXORSTNCFME";
    const std::string lower = "yyaqusqswsqypajckczejudsiu";  // letters 27 to 52 of the run
    for (int i = 0; i < 26; ++i) {
        all_bytes_out['A' + i] = upper[i];
        all_bytes_out['a' + i] = lower[i];
    }
    run_cases({
        {"one_operand", {"in"}, "", "", "zelvok: unspecified DEST file\n", 1},
        {"one_operand_with_filter", {"-f", "in"}, "", "", "zelvok: unspecified DEST file\n", 1},
        {"dash_is_an_operand", {"-"}, "", "", "zelvok: unspecified DEST file\n", 1},
        {"files", {"in", "out"}, "", "", "", 0, {{"in", "AAAAA\n"}}, {{"out", "BDZGO\n"}}},
        {"every_byte",
         {"in", "out"},
         "",
         "",
         "",
         0,
         {{"in", all_bytes}},
         {{"out", all_bytes_out}, {"in", all_bytes}}},
        {"empty_source", {"in", "out"}, "", "", "", 0, {{"in", ""}}, {{"out", ""}}},
        {"dest_replaced",
         {"in", "out"},
         "",
         "",
         "",
         0,
         {{"in", "aa"}, {"out", "old contents"}},
         {{"out", "bd"}}},
        {"filter_ignored",
         {"-f", "in", "out", "third"},
         "AA",
         "",
         "zelvok: warning: --filter option ignored\n",
         0,
         {{"in", "A"}},
         {{"out", "B"}}},
        {"option_after_operand", {"in", "-f"}, "", "", "", 0, {{"in", "A"}}, {{"-f", "B"}}},
        {"double_dash", {"--", "-f", "-v"}, "", "", "", 0, {{"-f", "AAA"}}, {{"-v", "BDZ"}}},
        {"key_with_files",
         {"-k", "b Beta I II III 1 1 1 1 AAAZ", "in", "out"},
         "",
         "",
         "",
         0,
         {{"in", "A"}},
         {{"out", "U"}}},
        {"missing_source",
         {"nothere", "out"},
         "",
         "",
         "zelvok: cannot open nothere\n",
         1,
         {},
         {{"out", std::nullopt}}},
        {"same_file",
         {"in", "./in"},
         "",
         "",
         "zelvok: in and ./in are the same file\n",
         1,
         {{"in", "AAAA"}},
         {{"in", "AAAA"}}},
    });
}

// Directories, links and full devices, which a table of plain files cannot set up.
TEST(Cli, FaultsLeaveFilesAsTheyWere)
{
    scratch_dir dir;
    auto run = [&](std::vector<std::string> args, std::string stdin_path = "",
                   std::string stdout_path = "") {
        args.insert(args.begin(), "zelvok");
        return run_program({args, "AAAA\n", stdin_path, stdout_path, dir.path()});
    };
    write_file(dir.file("in"), "HELLO");
    ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
    ASSERT_EQ(link(dir.file("in").c_str(), dir.file("hard").c_str()), 0);
    ASSERT_EQ(symlink("in", dir.file("soft").c_str()), 0);
    struct {
        std::vector<std::string> args;
        std::string stdin_path, stdout_path, err;
    } const cases[] = {
        {{"sub", "out"}, "", "", "zelvok: cannot open sub\n"},
        {{"in", "sub"}, "", "", "zelvok: cannot open sub\n"},
        {{"in", "hard"}, "", "", "zelvok: in and hard are the same file\n"},
        {{"soft", "in"}, "", "", "zelvok: soft and in are the same file\n"},
        {{"in", "/dev/full"}, "", "", "zelvok: cannot write /dev/full\n"},
        {{"/proc/self/mem", "/dev/null"}, "", "", "zelvok: cannot read /proc/self/mem\n"},
        {{"-f"}, dir.file("sub"), "", "zelvok: cannot read standard input\n"},
        {{}, dir.file("sub"), "", "zelvok: cannot read standard input\n"},
        {{"-f"}, "", "/dev/full", "zelvok: cannot write standard output\n"},
        {{"-v"}, "", "/dev/full", "zelvok: cannot write standard output\n"},
        {{"-h"}, "", "/dev/full", "zelvok: cannot write standard output\n"},
        {{"-l"}, "", "/dev/full", "zelvok: cannot write standard output\n"},
        {{}, "", "/dev/full", "zelvok: cannot write standard output\n"},
        {{"-k", "b"}, "", "/dev/full", "zelvok: cannot write standard output\n"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined += " " + a;
        SCOPED_TRACE(joined + " <" + c.stdin_path + " >" + c.stdout_path);
        program_result r = run(c.args, c.stdin_path, c.stdout_path);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(read_file(dir.file("in")), "HELLO");
        EXPECT_NE(access(dir.file("out").c_str(), F_OK), 0) << "out was created";
    }
}

TEST(Cli, Console)
{
    const std::string line73 = "in " + std::string(70, 'A');
    const std::string too_long = "Line too long. Nothing done.\n> ";
    const std::string after_hello = "b Beta I II III 01 01 01 01 AAAF\n";
    run_cases({
        {"banner_and_prompt", {}, "", after_banner(""), "", 0},
        {"in_and_config",
         {},
         "in HELLO\nconfig\n",
         after_banner(">>>> ILBDA\n> " + after_hello + "> "),
         "",
         0},
        {"words_rejoined", {}, "in AAA  \r  AA\n", after_banner(">>>> BDZ GO\n> "), "", 0},
        {"small_letters", {}, "in hello\n", after_banner(">>>> ilbda\n> "), "", 0},
        {"non_letters_pass",
         {},
         std::string("in A\0B \xe9!\tA\n", 12),
         after_banner(std::string(">>>> B\0J \xe9!\tZ\n> ", 16)),
         "",
         0},
        {"in_alone", {}, "in\nconfig\n", after_banner(">>>>\n> " + default_line + "> "), "", 0},
        {"mixed_case",
         {},
         "In HELLO\nCONFIG\nQuIt\nconfig\n",
         after_banner(">>>> ILBDA\n> " + after_hello + "> "),
         "",
         0},
        {"help", {}, "HELP\nhelp me\n", after_banner(help + "> " + help + "> "), "", 0},
        {"license", {}, "LICENSE\n", after_banner(license + "> "), "", 0},
        {"quit_with_words", {}, "quit now\nconfig\n", after_banner(""), "", 0},
        {"unknown",
         {},
         "conf\nconf\tig\nxyz config\n",
         after_banner("unknown command\n> unknown command\n> unknown command\n> "),
         "",
         0},
        {"blank_lines", {}, "\n   \n\r\n", after_banner("> > > "), "", 0},
        {"leading_spaces", {}, "   config\n", after_banner(default_line + "> "), "", 0},
        {"last_line_unterminated",
         {},
         "in A\nconfig",
         after_banner(">>>> B\n> b Beta I II III 01 01 01 01 AAAB\n> "),
         "",
         0},
        {"debug",
         {},
         "debug\nin Aa\ndebug\nin A\n",
         after_banner("Debug On\n> >>>> (AABDCDDFFCCKKSSSSEFCBB)B(AACFDKKNNMMPPKKBBJLFDD)d\n"
                      "> Debug Off\n> >>>> Z\n> "),
         "",
         0},
        {"line_of_73",
         {},
         line73 + "\n",
         after_banner(
             ">>>> BDZGOWCXLTKSBTMCDLPBMUQOFXYHCXTGYJFLINHNXSHIUNTHEORXPQPKOVHCBUBTZSZSOO\n> "),
         "",
         0},
        {"line_of_74",
         {},
         line73 + "A\nconfig\n",
         after_banner(too_long + default_line + "> "),
         "",
         0},
        {"line_of_74_at_end", {}, line73 + "A", after_banner(too_long), "", 0},
        {"long_line_once",
         {},
         "in " + std::string(300, 'A') + " config quit\nconfig\n",
         after_banner(too_long + default_line + "> "),
         "",
         0},
        {"nul_in_long_line",
         {},
         std::string("quit\0", 5) + std::string(100, ' ') + "\nconfig\n",
         after_banner(too_long + default_line + "> "),
         "",
         0},
        {"settings",
         {},
         "rotors c gamma v vi vii\nrings 2 3 4 5\nbases qrst\nplug ab cd\nunplug a\n",
         after_banner(
             "c Gamma V VI VII 01 01 01 01 AAAA\n> c Gamma V VI VII 02 03 04 05 AAAA\n"
             "> c Gamma V VI VII 02 03 04 05 QRST\n> c Gamma V VI VII 02 03 04 05 QRST AB CD\n"
             "> c Gamma V VI VII 02 03 04 05 QRST CD\n> "),
         "",
         0},
        {"settings_rejected",
         {},
         "rotors b b I II III\nrings 1 1 1\nbases ABC\nplug ABC\nunplug\nunplug 1\n",
         after_banner(
             "Bad rotor setting\n> Bad ring setting\n> Bad formatted bases\n> "
             "Bad plugboard setting\n> Bad plugboard setting\n> Bad plugboard setting\n> "),
         "",
         0},
        {"sixth_rotor_ignored",
         {},
         "rotors b Beta I II III IV\n",
         after_banner(default_line + "> "),
         "",
         0},
        {"key_then_console",
         {"-k", "c Gamma V VI VII 2 3 4 5 QRST AB"},
         "config\n",
         banner +
             "c Gamma V VI VII 02 03 04 05 QRST AB\n> c Gamma V VI VII 02 03 04 05 QRST AB\n> ",
         "",
         0},
    });
}

TEST(Cli, LargeInputThroughBothStreamModes)
{
    // Far longer than a rotor cycle and than any buffer: the filter and the file mode agree
    // with each other and give the text back when run again.
    std::string text;
    for (int i = 0; i < 300000; ++i)
        text += static_cast<char>(i % 7 == 0 ? ' ' : i % 3 ? 'A' + i % 26 : 'a' + i % 23);
    scratch_dir dir;
    write_file(dir.file("in"), text);
    const std::string key = "c Gamma VI VII VIII 5 10 15 20 QZMY AZ BY";
    program_result filtered = run_program({{"zelvok", "-fk", key}, text, "", "", dir.path()});
    program_result filed =
        run_program({{"zelvok", "-k", key, "in", "out"}, "", "", "", dir.path()});
    ASSERT_EQ(filtered.status, 0);
    ASSERT_EQ(filed.status, 0);
    EXPECT_EQ(read_file(dir.file("out")), filtered.out);
    EXPECT_EQ(filtered.out.size(), text.size());
    program_result back = run_program({{"zelvok", "-fk", key}, filtered.out, "", "", dir.path()});
    EXPECT_TRUE(back.out == text);
}

TEST(Cli, LargeFilesInPieces)
{
    // Files large enough to be enciphered in pieces on several threads give what the filter
    // gives: just past the size where pieces start, a piece's length on either side of a
    // piece's end, and many pieces.
    const std::string key = "c Gamma V VI VIII 05 12 21 08 QZMX AN BY CR DK EW FT";
    constexpr std::size_t piece = 256 * 1024, smallest = 4 * 1024 * 1024;
    std::string text;
    for (std::size_t i = 0; text.size() < smallest + 5 * piece + 3; ++i)
        text += i % 11 == 0 ? "\n" : i % 5 ? "Word " : "nacht, ";
    scratch_dir dir;
    for (std::size_t size :
         {smallest, smallest + 1, smallest + piece - 1, smallest + piece + 1, text.size()}) {
        SCOPED_TRACE(size);
        const std::string input = text.substr(0, size);
        write_file(dir.file("in"), input);
        program_result filtered = run_program({{"zelvok", "-fk", key}, input, "", "", dir.path()});
        program_result filed =
            run_program({{"zelvok", "-k", key, "in", "out"}, "", "", "", dir.path()});
        ASSERT_EQ(filed.status, 0);
        EXPECT_EQ(filed.err, "");
        EXPECT_TRUE(read_file(dir.file("out")) == filtered.out);
    }

    // A DEST that takes no more than a few pieces: the run fails, and DEST holds the output
    // up to that point and nothing past it.
    struct rlimit before;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 3 * piece + 100;
    auto ignored = std::signal(SIGXFSZ, SIG_IGN);  // the write fails instead of ending the run
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    program_result cut = run_program({{"zelvok", "-k", key, "in", "out"}, "", "", "", dir.path()});
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, ignored);
    EXPECT_EQ(cut.status, 1);
    EXPECT_EQ(cut.err, "zelvok: cannot write out\n");
    program_result whole = run_program({{"zelvok", "-fk", key}, text, "", "", dir.path()});
    EXPECT_TRUE(read_file(dir.file("out")) == whole.out.substr(0, small.rlim_cur));
}
}  // namespace
}  // namespace zelvok::testing_support
