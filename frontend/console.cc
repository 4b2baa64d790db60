#include "frontend/console.h"

#include "frontend/program.h"
#include "frontend/texts.h"
#include "zelvok/cipher.h"
#include "zelvok/settings.h"

#include <array>
#include <cstdio>

namespace zelvok {
namespace {
// 74 bytes and a terminator: a line fits when it has at most 73 characters before its newline.
using console_line = std::array<char, 75>;

enum class line_status { read, too_long, end };

// Reads up to and including a newline, at most 74 bytes. Every byte counts, NUL included, so
// nothing of a line too long for the buffer is ever carried out; its rest is read and dropped.
line_status read_line(console_line& line, std::size_t& size)
{
    // The prompt has no newline: it must reach the terminal before the console waits. The
    // first output lost ends the console, rather than carrying out commands that none will see.
    check_standard_output();
    size = 0;
    int c = 0;
    while (size < line.size() - 1 && (c = std::getchar()) != EOF) {
        line[size++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    line_status status = line_status::read;
    if (size == line.size() - 1 && line[size - 1] != '\n') {
        status = line_status::too_long;
        while ((c = std::getchar()) != EOF && c != '\n') {
        }
    } else if (size == 0) {
        status = line_status::end;
    }
    if (std::ferror(stdin))
        fail(1, "zelvok: cannot read standard input\n");
    return status;
}

// Writes the setting as one configuration line.
void print_config(const machine& m)
{
    config_text line = format_line(m);
    std::fwrite(line.chars.data(), 1, line.size, stdout);
    std::putchar('\n');
}

// What a console session holds besides the machine: the words of the line being carried out
// and whether each letter's path is shown.
struct session {
    machine& m;
    word_source words;
    bool debug = false;
};

void encipher_words(session& s)
{
    std::fputs(">>>>", stdout);
    letter_trace trace;
    for (std::string_view word = s.words.next(); !word.empty(); word = s.words.next()) {
        std::putchar(' ');
        for (char c : word) {
            int out = encipher_char(s.m, c, s.debug ? &trace : nullptr);
            if (s.debug && letter_index(c) >= 0)
                std::fwrite(trace.data(), 1, trace.size(), stdout);
            std::putchar(out);
        }
    }
    std::putchar('\n');
}

void toggle_debug(session& s)
{
    s.debug = !s.debug;
    std::puts(s.debug ? "Debug On" : "Debug Off");
}

void print_help(session&)
{
    for (const char* line : help_text)
        std::puts(line);
}

void show_license(session&) { print_license(); }

void show_config(session& s) { print_config(s.m); }

// The commands in the order they are matched. A settings command prints the new setting when
// it succeeds, and the setting's complaint when it does not.
struct command {
    const char* name;
    void (*run)(session&);
    setting_result (*set)(machine&, word_source&);
};
const std::array<command, 10> commands = {{
    {"in", encipher_words, nullptr},
    {"debug", toggle_debug, nullptr},
    {"rotors", nullptr, set_rotors},
    {"rings", nullptr, set_rings},
    {"bases", nullptr, set_bases},
    {"plug", nullptr, set_plugs},
    {"unplug", nullptr, unplug_signals},
    {"config", show_config, nullptr},
    {"help", print_help, nullptr},
    {"license", show_license, nullptr},
}};

// Carries out one line; false when it was "quit".
bool carry_out(session& s, std::string_view line)
{
    std::string_view word = s.words.start(line);
    if (word.empty())
        return true;
    if (names_equal(word, "quit"))
        return false;
    for (const command& cmd : commands) {
        if (!names_equal(word, cmd.name))
            continue;
        if (cmd.run != nullptr)
            cmd.run(s);
        else if (setting_result r = cmd.set(s.m, s.words); r == setting_result::applied)
            print_config(s.m);
        else
            std::puts(message(r));
        return true;
    }
    std::puts("unknown command");
    return true;
}
}  // namespace

void run_console(machine& m)
{
    session s{m, {}};
    std::fputs(banner_text, stdout);
    print_config(m);
    for (;;) {
        std::fputs("> ", stdout);
        console_line line;
        std::size_t size;
        line_status status = read_line(line, size);
        if (status == line_status::end)
            return;
        if (status == line_status::too_long)
            std::puts("Line too long. Nothing done.");
        else if (!carry_out(s, std::string_view(line.data(), size)))
            return;
    }
}
}  // namespace zelvok
