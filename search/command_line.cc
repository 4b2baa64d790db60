#include "search/command_line.h"

#include <charconv>
#include <limits>
#include <sched.h>

namespace zelvok::search {
const char help_text[] =
    "Usage: zelvok-search [OPTION]... [CIPHERTEXT]\n"
    "Find the keys that turn a known piece of plaintext (a crib) into the ciphertext,\n"
    "or without a crib the keys whose decipherment reads best in the language.\n"
    "CIPHERTEXT is a file; without it, or when it is -, the ciphertext is read from\n"
    "standard input. Only letters count, in either case.\n"
    "\n"
    "  --crib=TEXT        the known plaintext\n"
    "  --at=N             the crib begins after the first N letters of the message;\n"
    "                     without it, every offset where the crib can stand is tried\n"
    "  --reflector=R      b, c or ?\n"
    "  --greek=G          Beta, Gamma or ?\n"
    "  --rotors=\"L M R\"   the left, middle and right rotor, each I to VIII or ?\n"
    "  --rings=\"G L M R\"  the rings of the greek, left, middle and right rotor, 1 to 26 or ?\n"
    "  --windows=GLMR     the windows at the message's start, each A to Z or ?\n"
    "  --plugs=\"AB CD\"    plugboard pairs that are known\n"
    "                     (what is not given is searched)\n"
    "  --language=L       the plaintext's language, de (the default) or en\n"
    "  --top=N            print the N best keys (default 1)\n"
    "  --jobs=N           threads (default: every processor)\n"
    "  --part=K/N         search only share K of N of the key space\n"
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
    "Exit status: 0 when a key was printed, 2 when none fits the crib, 1 on errors.\n";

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

std::string quoted(std::string_view word)
{
    std::string out(1, '\'');
    out.append(word.data(), word.size());
    out.push_back('\'');
    return out;
}

enum option_id {
    o_crib,
    o_at,
    o_reflector,
    o_greek,
    o_rotors,
    o_rings,
    o_windows,
    o_plugs,
    o_language,
    o_top,
    o_jobs,
    o_part,
    o_estimate,
    o_state,
    o_quiet,
    o_help,
    o_version
};
struct option_name {
    std::string_view name;
    bool has_arg;
    option_id id;
};
constexpr option_name options[] = {
    {"crib", true, o_crib},           {"at", true, o_at},
    {"reflector", true, o_reflector}, {"greek", true, o_greek},
    {"rotors", true, o_rotors},       {"rings", true, o_rings},
    {"windows", true, o_windows},     {"plugs", true, o_plugs},
    {"language", true, o_language},   {"top", true, o_top},
    {"jobs", true, o_jobs},           {"part", true, o_part},
    {"estimate", false, o_estimate},  {"quiet", false, o_quiet},
    {"state", true, o_state},         {"help", false, o_help},
    {"version", false, o_version},
};

std::string apply(command& c, option_id id, std::string_view value)
{
    crib_request& rq = c.request;
    switch (id) {
    case o_crib:
        c.crib_text = value;
        c.has_crib = true;
        return {};
    case o_at: {
        long long v = number(value, 0, 1ll << 40);
        if (v < 0)
            return "bad --at " + quoted(value) + " (a number of letters, 0 or more)";
        c.at = v;
        rq.at = static_cast<int>(std::min<long long>(v, 1 << 30));
        return {};
    }
    case o_reflector:
        return set_reflector(rq.space, value);
    case o_greek:
        return set_greek(rq.space, value);
    case o_rotors:
        return set_rotors(rq.space, value);
    case o_rings:
        return set_rings(rq.space, value);
    case o_windows:
        return set_windows(rq.space, value);
    case o_plugs:
        return set_plugs(rq.space, value);
    case o_language:
        rq.language = find_language(value);
        return rq.language ? std::string() : "unknown language " + quoted(value) + " (de or en)";
    case o_top: {
        long long v = number(value, 1, 10000);
        if (v < 0)
            return "bad --top " + quoted(value) + " (1 to 10000)";
        rq.top = static_cast<int>(v);
        return {};
    }
    case o_jobs: {
        long long v = number(value, 1, 1024);
        if (v < 0)
            return "bad --jobs " + quoted(value) + " (1 to 1024)";
        rq.jobs = static_cast<int>(v);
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
        rq.part = static_cast<int>(k);
        rq.parts = static_cast<int>(n);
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
}  // namespace

command parse_command_line(int argc, char** argv)
{
    command c;
    c.request.language = find_language("de");
    c.request.jobs = processors();
    bool operands_only = false, have_input = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (operands_only || arg == "-" || arg.empty() || arg[0] != '-') {
            if (have_input) {
                c.error = "too many operands: " + quoted(arg);
                return c;
            }
            c.input = arg;
            have_input = true;
            continue;
        }
        if (arg == "--") {
            operands_only = true;
            continue;
        }
        if (arg == "-h" || arg == "-v") {
            c.what = arg == "-h" ? action::help : action::version;
            return c;
        }
        if (arg.substr(0, 2) != "--") {
            c.error = "unrecognized option " + std::string(arg.substr(0, 2));
            return c;
        }
        std::string_view name = arg.substr(2), value;
        auto eq = name.find('=');
        bool has_value = eq != std::string_view::npos;
        if (has_value) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const option_name* found = nullptr;
        for (const option_name& o : options)
            if (o.name == name)
                found = &o;
        if (!found) {
            c.error = "unrecognized option --" + std::string(name);
            return c;
        }
        if (found->has_arg && !has_value) {
            if (i + 1 == argc) {
                c.error = "--" + std::string(name) + " needs an argument";
                return c;
            }
            value = argv[++i];
        } else if (!found->has_arg && has_value) {
            c.error = "--" + std::string(name) + " does not allow for arguments";
            return c;
        }
        c.error = apply(c, found->id, value);
        if (!c.error.empty() || c.what == action::help || c.what == action::version)
            return c;
    }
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

std::string check_message(command& c, std::string_view message)
{
    crib_request& rq = c.request;
    rq.cipher = letters_of(message);
    if (rq.cipher.empty())
        return "the message has no letters";
    if (!c.has_crib) {
        // The search from the ciphertext alone.
        if (rq.at >= 0)
            return "--at needs a crib (--crib=TEXT)";
        return {};
    }
    if (!c.state_path.empty())
        return "--state is for the search without a crib";
    rq.crib = letters_of(c.crib_text);
    if (rq.crib.empty())
        return "the crib has no letters";
    std::size_t n = rq.crib.size(), length = rq.cipher.size();
    if (n > length)
        return "the crib (" + std::to_string(n) + " letters) is longer than the message (" +
               std::to_string(length) + " letters)";
    if (rq.at >= 0) {
        auto at = static_cast<std::size_t>(rq.at);
        if (at + n > length)
            return "the crib does not fit at " + std::to_string(c.at) + ": the message has " +
                   std::to_string(length) + " letters";
        for (std::size_t j = 0; j < n; ++j)
            if (rq.crib[j] == rq.cipher[at + j])
                return "the crib cannot stand at " + std::to_string(at) + ": its letter " +
                       std::to_string(j + 1) + " (" + static_cast<char>('A' + rq.crib[j]) +
                       ") would encipher to itself";
    }
    return {};
}
}  // namespace zelvok::search
