#include "search/command_line.h"

#include "frontend/options.h"

#include <charconv>
#include <limits>
#include <sched.h>

namespace zelvok::search {
const char help_text[] =
    "Usage: zelvok-search [OPTION]... [CIPHERTEXT]\n"
    "  or:  zelvok-search --merge FILE...\n"
    "Find the keys that turn a known piece of plaintext (a crib) into the ciphertext,\n"
    "or without a crib the keys whose decipherment reads best in the language.\n"
    "CIPHERTEXT is a file; without it, or when it is -, the ciphertext is read from\n"
    "standard input. Only letters count, in either case.\n"
    "\n"
    "  --crib=TEXT        the known plaintext\n"
    "  --at=N             the crib begins after the first N letters of the message;\n"
    "                     without it, every offset where the crib can stand is tried\n"
    "                     (up to 12 letters: also as if no crib were given)\n"
    "  --reflector=R      b, c or ?\n"
    "  --greek=G          Beta, Gamma or ?\n"
    "  --rotors=\"L M R\"   the left, middle and right rotor, each I to VIII or ?\n"
    "  --rings=\"G L M R\"  the rings of the greek, left, middle and right rotor, 1 to 26 or ?\n"
    "  --windows=GLMR     the windows at the message's start, each A to Z or ?\n"
    "  --plugs=\"AB CD\"    plugboard pairs that are known\n"
    "                     (what is not given is searched)\n"
    "  --language=L       the plaintext's language, de (the default) or en\n"
    "  --top=N            print the N best keys (default 1)\n"
    "  --effort=N         where the usual search finds nothing that reads as real\n"
    "                     text, search up to N times as hard and as long (1 to 64;\n"
    "                     default 1)\n"
    "  --jobs=N           threads (default: every processor)\n"
    "  --part=K/N         search only share K of N of the key space\n"
    "  --merge            print what the whole run prints from the outputs of its\n"
    "                     shares, the FILEs, once every share is there\n"
    "  --estimate         print the size of the key space and the expected time\n"
    "  --state=FILE       without a crib: save where the search is to FILE (every\n"
    "                     minute and on Ctrl-C) and go on from there when FILE exists\n"
    "  --quiet            show no progress\n"
    "  -h, --help         display this help and exit\n"
    "  -v, --version      output version information and exit\n"
    "\n"
    "Each key found is a line: the configuration line for zelvok -k, the crib's\n"
    "offset (- without a crib), the score and the decipherment, separated by tabs,\n"
    "best first.\n"
    "Exit status: 0 when a key that reads as real text was printed, 2 when no key\n"
    "fits the crib or none reads as real text, 1 on errors.\n";

int processors()
{
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return CPU_COUNT(&set);
    return 1;
}

namespace {
// A whole decimal number in [low, high], or -1.
long long number(std::string_view text, long long low, long long high)
{
    long long v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
        return -1;
    return v;
}

std::string quoted(std::string_view word) { return std::string("'").append(word).append("'"); }

enum option_id : int {
    o_help = 'h',
    o_version = 'v',
    o_crib = 256,
    o_at,
    o_reflector,
    o_greek,
    o_rotors,
    o_rings,
    o_windows,
    o_plugs,
    o_language,
    o_top,
    o_effort,
    o_jobs,
    o_part,
    o_estimate,
    o_state,
    o_quiet,
    o_merge,
};

// clang-format off
constexpr option_spec options[] = {
    {"crib", 1, o_crib},
    {"at", 1, o_at},
    {"reflector", 1, o_reflector},
    {"greek", 1, o_greek},
    {"rotors", 1, o_rotors},
    {"rings", 1, o_rings},
    {"windows", 1, o_windows},
    {"plugs", 1, o_plugs},
    {"language", 1, o_language},
    {"top", 1, o_top},
    {"effort", 1, o_effort},
    {"jobs", 1, o_jobs},
    {"part", 1, o_part},
    {"estimate", 0, o_estimate},
    {"quiet", 0, o_quiet},
    {"state", 1, o_state},
    {"help", 0, o_help},
    {"version", 0, o_version},
    {"merge", 0, o_merge},
    {nullptr, 0, 0},
};
// clang-format on

std::string of_space(space_result r) { return message(r); }

std::string apply(command& c, int id, std::string_view value)
{
    switch (id) {
    case o_crib:
        c.crib_text = value;
        c.has_crib = true;
        return {};
    case o_at: {
        std::uint64_t v = 0;
        auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        // Past 2^40 no message is meant: a slip, refused as such.
        if (ec != std::errc() || end != value.data() + value.size() || value.empty() ||
            v > std::uint64_t{1} << 40)
            return "bad --at " + quoted(value) + " (a number of letters, 0 or more)";
        c.at = v;
        c.has_at = true;
        return {};
    }
    case o_reflector:
        return of_space(set_reflector(c.space, value));
    case o_greek:
        return of_space(set_greek(c.space, value));
    case o_rotors:
        return of_space(set_rotors(c.space, value));
    case o_rings:
        return of_space(set_rings(c.space, value));
    case o_windows:
        return of_space(set_windows(c.space, value));
    case o_plugs:
        return of_space(set_plugs(c.space, value));
    case o_language:
        c.language = find_language(value);
        return c.language ? std::string() : "unknown language " + quoted(value) + " (de or en)";
    case o_top: {
        long long v = number(value, 1, 10000);
        if (v < 0)
            return "bad --top " + quoted(value) + " (1 to 10000)";
        c.top = static_cast<std::size_t>(v);
        return {};
    }
    case o_effort: {
        long long v = number(value, 1, most_effort);
        if (v < 0)
            return "bad --effort " + quoted(value) + " (1 to " + std::to_string(most_effort) + ")";
        c.effort = static_cast<int>(v);
        return {};
    }
    case o_jobs: {
        long long v = number(value, 1, 1024);
        if (v < 0)
            return "bad --jobs " + quoted(value) + " (1 to 1024)";
        c.jobs = static_cast<int>(v);
        return {};
    }
    case o_part: {
        auto slash = value.find('/');
        long long k = -1, n = -1;
        if (slash != std::string_view::npos) {
            n = number(value.substr(slash + 1), 1, std::numeric_limits<int>::max());
            k = number(value.substr(0, slash), 1, n < 0 ? 0 : n);
        }
        if (k < 0 || n < 0)
            return "bad --part " + quoted(value) + " (K/N with 1 <= K <= N)";
        c.part = static_cast<std::uint64_t>(k);
        c.parts = static_cast<std::uint64_t>(n);
        c.has_part = true;
        return {};
    }
    case o_estimate:
        c.what = action::estimate;
        return {};
    case o_state:
        if (value.empty())
            return "--state needs a file name";
        c.state_path = value;
        return {};
    case o_quiet:
        c.quiet = true;
        return {};
    case o_help:
        c.what = action::help;
        return {};
    case o_version:
        c.what = action::version;
        return {};
    }
    return {};
}

// What the scanner's result says of the option it refused.
std::string refusal(int result, std::string_view text)
{
    std::string t(text);
    switch (result) {
    case ':':
        return t + " needs an argument";
    case ';':
        return t + " does not allow for arguments";
    default:
        return "unrecognized option " + t;
    }
}
}  // namespace

command parse_command_line(int argc, char** argv)
{
    command c;
    c.language = find_language("de");
    c.jobs = processors();
    option_scanner scan;
    scanner_init(scan, argc, argv, options);
    // The scanner stops at each operand; the search takes one operand anywhere among the
    // options, and after "--" only operands.
    bool operands_only = false;
    // --merge takes any number of files and no other option.
    bool merge = false;
    std::string other_option;
    std::vector<std::string> operands;
    while (scan.next_index < argc) {
        int before = scan.next_index;
        int r = operands_only ? -1 : scanner_next(scan);
        if (r == -1) {
            if (!operands_only && scan.next_index == before + 1 &&
                std::string_view(argv[before]) == "--") {
                operands_only = true;
                continue;
            }
            if (scan.next_index >= argc)
                break;
            operands.emplace_back(argv[scan.next_index++]);
            continue;
        }
        if (r == '?' || r == ':' || r == ';') {
            c.error = refusal(r, scan.text);
            return c;
        }
        if (r == o_merge) {
            merge = true;
            continue;
        }
        if (other_option.empty())
            other_option = "--" + std::string(scan.long_name);
        c.error = apply(c, r, scan.text);
        if (!c.error.empty() || c.what == action::help || c.what == action::version)
            return c;
    }
    if (merge && !other_option.empty())
        c.error = "--merge takes the shares' files and no other option: " + other_option;
    else if (merge && operands.empty())
        c.error = "--merge needs the shares' files";
    else if (merge)
        c.what = action::merge;
    else if (operands.size() > 1)
        c.error = "too many operands: " + quoted(operands[1]);
    if (merge)
        c.merge_files = std::move(operands);
    else if (!operands.empty())
        c.input = operands[0];
    return c;
}

std::vector<std::uint8_t> letters_of(std::string_view text)
{
    std::vector<std::uint8_t> out;
    for (char ch : text)
        if (int v = letter_index(static_cast<unsigned char>(ch)); v >= 0)
            out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

checked_request check_message(const command& c, std::vector<std::uint8_t> cipher)
{
    checked_request out;
    crib_request& rq = out.request;
    rq.space = c.space;
    rq.language = c.language;
    rq.top = c.top;
    rq.effort = c.effort;
    rq.cipher = std::move(cipher);
    if (rq.cipher.empty()) {
        out.error = "the message has no letters";
        return out;
    }
    if (!c.has_crib) {
        if (c.has_at)
            out.error = "--at needs a crib (--crib=TEXT)";
        return out;
    }
    if (!c.state_path.empty()) {
        out.error = "--state is for the search without a crib";
        return out;
    }
    rq.crib = letters_of(c.crib_text);
    if (rq.crib.empty()) {
        out.error = "the crib has no letters";
        return out;
    }
    std::size_t n = rq.crib.size(), length = rq.cipher.size();
    if (n > length) {
        out.error = "the crib (" + std::to_string(n) + " letters) is longer than the message (" +
                    std::to_string(length) + " letters)";
        return out;
    }
    if (c.has_at) {
        if (c.at > length - n) {
            out.error = "the crib does not fit at " + std::to_string(c.at) + ": the message has " +
                        std::to_string(length) + " letters";
            return out;
        }
        auto at = static_cast<std::size_t>(c.at);
        for (std::size_t j = 0; j < n; ++j)
            if (rq.crib[j] == rq.cipher[at + j]) {
                out.error = "the crib cannot stand at " + std::to_string(at) + ": its letter " +
                            std::to_string(j + 1) + " (" + static_cast<char>('A' + rq.crib[j]) +
                            ") would encipher to itself";
                return out;
            }
        rq.at = static_cast<int>(at);
    }
    return out;
}
}  // namespace zelvok::search
