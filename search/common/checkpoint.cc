#include "zelvok/search/checkpoint.h"

#include "zelvok/settings.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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

state_file::~state_file()
{
    if (fd_ >= 0)
        close(fd_);
}

int state_file::write_beside(const std::string& text, std::string& name)
{
    // A name no other file has, made here as mkstemp makes one, but with the permissions the
    // state file has: O_EXCL creates the file or fails, and never follows a link.
    static std::atomic<std::uint64_t> serial{0};
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        std::uint64_t seed = digest(path_) ^ static_cast<std::uint64_t>(getpid()) << 32 ^
                             static_cast<std::uint64_t>(
                                 std::chrono::steady_clock::now().time_since_epoch().count()) ^
                             serial++ * 0x9e3779b97f4a7c15u;
        char suffix[8] = ".";
        for (int i = 1; i < 7; ++i, seed /= 36)
            suffix[i] = "abcdefghijklmnopqrstuvwxyz0123456789"[seed % 36];
        name = path_ + suffix;
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    static_cast<mode_t>(mode_ < 0 ? 0644 : mode_));
        if (fd < 0 && errno != EEXIST)
            return -1;
    }
    if (fd < 0)
        return -1;
    // The new file is locked before it takes the state file's place, so that the lock never
    // lapses: a run that opens either file finds it held.
    bool written = flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                   (mode_ < 0 || fchmod(fd, static_cast<mode_t>(mode_)) == 0);
    for (std::size_t done = 0; written && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO;
        written = n > 0;
        if (written)
            done += static_cast<std::size_t>(n);
    }
    if (written && fsync(fd) == 0)
        return fd;
    int saved = errno;
    close(fd);
    unlink(name.c_str());
    errno = saved;
    return -1;
}

bool state_file::save(const checkpoint& state, std::string& why)
{
    std::string name;
    int fd = write_beside(write_checkpoint(state), name);
    if (fd >= 0 && std::rename(name.c_str(), path_.c_str()) != 0) {
        int saved = errno;
        close(fd);
        unlink(name.c_str());
        errno = saved;
        fd = -1;
    }
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    if (fd_ >= 0)
        close(fd_);
    fd_ = fd;
    // The rename itself made lasting; a directory that cannot be synced loses nothing else.
    std::size_t slash = path_.rfind('/');
    std::string directory = slash == std::string::npos ? "." : path_.substr(0, slash + 1);
    if (int d = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); d >= 0) {
        (void)fsync(d);
        close(d);
    }
    return true;
}

load_result state_file::open(const std::string& path, std::uint64_t arguments, checkpoint& state,
                             std::string& why)
{
    path_ = path;
    const std::string damaged = "damaged (cut short, changed or not a state file)";
    // Each turn takes the file as it stands; another turn follows only when another program
    // has replaced or created it in between.
    for (int attempt = 0; attempt < 100; ++attempt) {
        struct stat seen;
        int found = lstat(path.c_str(), &seen) == 0 ? 0 : errno;
        if (found != 0 && found != ENOENT) {
            why = std::strerror(found);
            return load_result::unwritable;
        }
        if (found == ENOENT) {
            // None yet: the first state is written beside and linked in, which fails when
            // another run has made one meanwhile.
            std::string name;
            int fd = write_beside(write_checkpoint(state), name);
            if (fd < 0) {
                why = std::strerror(errno);
                return load_result::unwritable;
            }
            int linked = link(name.c_str(), path.c_str()) == 0 ? 0 : errno;
            if (linked == EPERM || linked == ENOTSUP || linked == EOPNOTSUPP)
                linked = std::rename(name.c_str(), path.c_str()) == 0 ? 0 : errno;
            unlink(name.c_str());
            if (linked == 0) {
                fd_ = fd;
                return load_result::absent;
            }
            close(fd);
            if (linked == EEXIST)
                continue;
            why = std::strerror(linked);
            return load_result::unwritable;
        }
        // Only a regular file is opened: a pipe would block the open, and a device's open may
        // act. The file may change between lstat and open; O_NOFOLLOW and O_NONBLOCK keep the
        // open itself harmless, and fstat tells what was opened.
        if (!S_ISREG(seen.st_mode)) {
            why = "not a regular file";
            return load_result::refused;
        }
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            continue;
        if (fd < 0) {
            why = errno == ELOOP ? "not a regular file" : "cannot open";
            return load_result::refused;
        }
        struct stat opened, now;
        if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            close(fd);
            why = "not a regular file";
            return load_result::refused;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            bool held = errno == EWOULDBLOCK;
            close(fd);
            why = held ? "in use by another run" : "cannot lock";
            return load_result::refused;
        }
        if (lstat(path.c_str(), &now) != 0 || now.st_dev != opened.st_dev ||
            now.st_ino != opened.st_ino) {
            close(fd);  // replaced by another run's save before the lock was taken
            continue;
        }
        fd_ = fd;
        mode_ = static_cast<int>(opened.st_mode & 07777);
        std::string text;
        char buffer[4096];
        for (;;) {
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                why = "cannot read";
                return load_result::refused;
            }
            if (n == 0)
                break;
            text.append(buffer, static_cast<std::size_t>(n));
            // A state file holds a few keys; anything much larger is not one.
            if (text.size() > (1u << 20)) {
                why = damaged;
                return load_result::refused;
            }
        }
        why = read_checkpoint(text, arguments, state);
        return why.empty() ? load_result::loaded : load_result::refused;
    }
    why = "it keeps being replaced";
    return load_result::refused;
}
}  // namespace zelvok::search
