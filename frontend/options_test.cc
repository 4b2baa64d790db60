#include "frontend/options.h"

#include "frontend/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvok {
namespace {
// Scans the arguments (after the program's name) with the program's option table and renders
// every result: an option's letter, with "=text" where it has one, an error code with its text,
// and "-1@N" with the first operand's index.
std::string scan_all(std::vector<std::string> args)
{
    args.insert(args.begin(), "zelvok");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    option_scanner scan;
    scanner_init(scan, static_cast<int>(args.size()), argv.data(), option_table);
    std::string out;
    for (int previous = 1;;) {
        int r = scanner_next(scan);
        EXPECT_GE(scan.next_index, previous) << "the scan never moves back";
        previous = scan.next_index;
        if (!out.empty())
            out += ' ';
        if (r == -1) {
            out.append("-1@").append(std::to_string(scan.next_index));
            return out;
        }
        out += static_cast<char>(r);
        if (r == 'k' || r == '?' || r == ':' || r == ';')
            out.append("=").append(scan.text);
        if (r == 'k' && !scan.long_name.empty())
            out.append("(").append(scan.long_name).append(")");
        if (r == '?' || r == ':' || r == ';')
            return out;
    }
}

TEST(OptionScanner, Cases)
{
    struct {
        std::vector<std::string> args;
        std::string results;
    } const cases[] = {
        {{}, "-1@1"},
        {{"-fv"}, "f v -1@2"},
        {{"-kb Beta", "x"}, "k=b Beta -1@2"},
        {{"-k=x"}, "k==x -1@2"},
        {{"-k", "-v"}, "k=-v -1@3"},
        {{"-fk", "x", "y"}, "f k=x -1@3"},
        {{"-k"}, ":=-k"},
        {{"-fk"}, "f :=-k"},
        {{"--key=a=b"}, "k=a=b(key) -1@2"},
        {{"--key="}, "k=(key) -1@2"},
        {{"--key", "--help"}, "k=--help(key) -1@3"},
        {{"--key"}, ":=--key"},
        {{"--help=x"}, ";=--help"},
        {{"--filter=yes"}, ";=--filter"},
        {{"--foo=bar"}, "?=--foo"},
        {{"--he"}, "?=--he"},
        {{"--HELP"}, "?=--HELP"},
        {{"--keys"}, "?=--keys"},
        {{"--=x"}, "?=--"},
        {{"-x"}, "?=-x"},
        {{"-fx"}, "f ?=-x"},
        {{"-f-"}, "f ?=--"},
        {{"--", "-f"}, "-1@2"},
        {{"-f", "--", "--", "x"}, "f -1@3"},
        {{"-"}, "-1@1"},
        {{""}, "-1@1"},
        {{"a", "-f"}, "-1@1"},
        {{"--version", "--help", "--license", "--filter"}, "v h l f -1@5"},
        {{"-\xe9"}, "?=-\xe9"},
    };
    for (const auto& c : cases) {
        std::string joined;
        for (const auto& a : c.args)
            joined.append("[").append(a).append("]");
        EXPECT_EQ(scan_all(c.args), c.results) << joined;
    }
}

TEST(OptionScanner, EmptyTableRecognisesNothing)
{
    const option_spec none[] = {{nullptr, 0, 0}};
    std::string arg0 = "zelvok", arg1 = "-f";
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    option_scanner scan;
    scanner_init(scan, 2, argv, none);
    EXPECT_EQ(scanner_next(scan), '?');
    EXPECT_EQ(scan.text, "-f");
}
}  // namespace
}  // namespace zelvok
