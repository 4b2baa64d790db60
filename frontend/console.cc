#include "frontend/console.h"

#include "frontend/streams.h"
#include "frontend/texts.h"
#include "machine/cipher.h"
#include "machine/settings.h"
#include "machine/tokens.h"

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
    // The prompt has no newline: it must reach the terminal before the console waits.
    std::fflush(stdout);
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
    if (std::ferror(stdin)) {
        std::fputs("zelvok: cannot read standard input\n", stderr);
        end_program(1);
    }
    return status;
}

void encipher_words()
{
    std::fputs(">>>>", stdout);
    for (std::string_view word = token_cursor.next(); !word.empty(); word = token_cursor.next()) {
        std::putchar(' ');
        for (char c : word)
            std::putchar(encipher_char(c));
    }
    std::putchar('\n');
}

void toggle_debug()
{
    debug_on = !debug_on;
    std::puts(debug_on ? "Debug On" : "Debug Off");
}

void print_help()
{
    for (const char* line : help_text)
        std::puts(line);
}

// The commands in the order they are matched. A settings command prints the new setting
// when it succeeds; the operations print their own complaint when they do not.
struct command {
    const char* name;
    void (*run)();
    int (*set)();
};
const std::array<command, 10> commands = {{
    {"in", encipher_words, nullptr},
    {"debug", toggle_debug, nullptr},
    {"rotors", nullptr, set_rotors},
    {"rings", nullptr, set_rings},
    {"bases", nullptr, set_bases},
    {"plug", nullptr, set_plugs},
    {"unplug", nullptr, unplug_signals},
    {"config", print_config, nullptr},
    {"help", print_help, nullptr},
    {"license", print_license, nullptr},
}};

// Carries out one line; false when it was "quit".
bool carry_out(std::string_view line)
{
    std::string_view word = token_cursor.start(line);
    if (word.empty())
        return true;
    if (names_equal(word, "quit"))
        return false;
    for (const command& cmd : commands) {
        if (!names_equal(word, cmd.name))
            continue;
        if (cmd.run != nullptr)
            cmd.run();
        else if (cmd.set())
            print_config();
        return true;
    }
    std::puts("unknown command");
    return true;
}
}  // namespace

void run_console()
{
    std::printf("%s\n\n", version_line);
    std::puts("This is free software: you are free to change and redistribute it,");
    std::puts("but there is NO WARRANTY. Type LICENSE to show the details.");
    std::puts("");
    std::puts("Type HELP for a list of allowed commands.");
    std::puts("");
    print_config();
    for (;;) {
        std::fputs("> ", stdout);
        console_line line;
        std::size_t size;
        line_status status = read_line(line, size);
        if (status == line_status::end)
            return;
        if (status == line_status::too_long)
            std::puts("Line too long. Nothing done.");
        else if (!carry_out(std::string_view(line.data(), size)))
            return;
    }
}
}  // namespace zelvok
