#include "zelvok/search/checkpoint.h"

#include "zelvok/settings.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace zelvok::search {
namespace {
constexpr std::string_view header = "zelvok-search state 1\n";

// The next line of text, without its line end; false at the end or on a line with no end.
bool next_line(std::string_view& text, std::string_view& line)
{
    std::size_t end = text.find('\n');
    if (end == std::string_view::npos)
        return false;
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return true;
}

// A decimal or hexadecimal number that fills the whole word.
bool number(std::string_view word, int base, std::uint64_t& value)
{
    if (word.empty() || word.size() > 20)
        return false;
    value = 0;
    for (char c : word) {
        int d = c >= '0' && c <= '9'                 ? c - '0'
                : base == 16 && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                     : -1;
        if (d < 0)
            return false;
        std::uint64_t next =
            value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(d);
        if (next / static_cast<std::uint64_t>(base) != value)
            return false;
        value = next;
    }
    return true;
}

bool starts(std::string_view line, std::string_view prefix, std::string_view& rest)
{
    if (line.substr(0, prefix.size()) != prefix)
        return false;
    rest = line.substr(prefix.size());
    return true;
}
}  // namespace

std::uint64_t digest(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return hash;
}

std::string write_checkpoint(const checkpoint& state)
{
    std::string text(header);
    char line[64];
    std::snprintf(line, sizeof line, "arguments %016" PRIx64 "\nnext %" PRIu64 "\n",
                  state.arguments, state.next_unit);
    text += line;
    for (const found_key& k : state.found) {
        std::snprintf(line, sizeof line, "key %d ", k.score);
        text += line;
        text += format(k.key);
        text += '\n';
    }
    std::snprintf(line, sizeof line, "check %016" PRIx64 "\n", digest(text));
    return text + line;
}

std::string read_checkpoint(std::string_view text, std::uint64_t arguments, checkpoint& state)
{
    const std::string damaged = "damaged (cut short, changed or not a state file)";
    std::size_t check_at = text.rfind("check ");
    if (text.substr(0, header.size()) != header || check_at == std::string_view::npos)
        return damaged;
    std::string_view body = text.substr(0, check_at), tail = text.substr(check_at);
    std::string_view line, rest;
    std::uint64_t sum = 0;
    if (!next_line(tail, line) || !tail.empty() || !starts(line, "check ", rest) ||
        !number(rest, 16, sum) || rest.size() != 16 || sum != digest(body))
        return damaged;

    checkpoint read;
    body.remove_prefix(header.size());
    if (!next_line(body, line) || !starts(line, "arguments ", rest) ||
        !number(rest, 16, read.arguments))
        return damaged;
    if (!next_line(body, line) || !starts(line, "next ", rest) || !number(rest, 10, read.next_unit))
        return damaged;
    while (next_line(body, line)) {
        std::uint64_t score = 0;
        std::size_t space = line.find(' ', 4);
        if (!starts(line, "key ", rest) || space == std::string_view::npos ||
            !number(line.substr(4, space - 4), 10, score) || score > 1u << 30)
            return damaged;
        auto key = parse(line.substr(space + 1));
        if (!key)
            return damaged;
        read.found.push_back({*key, static_cast<int>(score), no_offset, {}});
    }
    if (!body.empty())
        return damaged;
    if (read.arguments != arguments)
        return "written by a run with other arguments";
    state = std::move(read);
    return {};
}

bool save_checkpoint(const std::string& path, const checkpoint& state)
{
    std::string text = write_checkpoint(state);
    std::string temporary = path + ".new";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    if (fsync(fd) != 0 || close(fd) != 0 || std::rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

load_result load_checkpoint(const std::string& path, std::uint64_t arguments, checkpoint& state,
                            std::string& why)
{
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return load_result::absent;
    if (fd < 0) {
        why = "cannot open";
        return load_result::refused;
    }
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            close(fd);
            why = "cannot read";
            return load_result::refused;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<std::size_t>(n));
        // A state file holds a few keys; anything much larger is not one.
        if (text.size() > (1u << 20)) {
            close(fd);
            why = "damaged (cut short, changed or not a state file)";
            return load_result::refused;
        }
    }
    close(fd);
    why = read_checkpoint(text, arguments, state);
    return why.empty() ? load_result::loaded : load_result::refused;
}
}  // namespace zelvok::search
