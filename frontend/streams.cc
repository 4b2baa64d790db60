#include "frontend/streams.h"

#include "frontend/descriptors.h"
#include "frontend/parallel_files.h"
#include "frontend/program.h"
#include "zelvok/block_cipher.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvok {
namespace {
using block = std::array<unsigned char, 64 * 1024>;

// Copies in to out through the cipher, each block as soon as it arrives, so that a filter on
// a pipe or a terminal passes every line on without waiting for more. The names are what the
// messages quote.
void encipher_stream(const machine& setting, int in, const char* in_name, int out,
                     const char* out_name)
{
    block_cipher cipher(setting);
    block buffer;
    for (;;) {
        ssize_t got = read(in, buffer.data(), buffer.size());
        if (got == 0)
            return;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            fail(1, "zelvok: cannot read %s\n", in_name);
        }
        cipher.encipher(std::span(buffer.data(), static_cast<std::size_t>(got)));
        if (!write_all(out, buffer.data(), static_cast<std::size_t>(got)))
            fail(1, "zelvok: cannot write %s\n", out_name);
    }
}

// Two names for one file, but for a character device: reading and writing one (a terminal,
// /dev/null) are separate streams, while for any other kind, a regular file, a pipe or a disk,
// the program would read what it writes.
bool same_file(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && !S_ISCHR(a.st_mode);
}

// Opens a file on a descriptor above 2. Were SOURCE or DEST to take the place of a closed
// standard stream, a message meant for standard error would be written into it.
int open_file(const char* path, int flags)
{
    int fd = open(path, flags | O_CLOEXEC, 0666);
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    close(fd);
    return moved;
}
}  // namespace

void run_filter(const machine& setting)
{
    struct stat in, out;
    if (fstat(STDIN_FILENO, &in) == 0 && fstat(STDOUT_FILENO, &out) == 0 && S_ISREG(in.st_mode) &&
        same_file(in, out))
        fail(1, "zelvok: standard input and standard output are the same file\n");
    // Nothing has gone to standard output through its buffer, which is bypassed here.
    encipher_stream(setting, STDIN_FILENO, "standard input", STDOUT_FILENO, "standard output");
}

void run_files(const machine& setting, const char* source_path, const char* dest_path)
{
    // The names are compared before either is opened, since opening a pipe waits for its other
    // end, and again once both are open, in case one was swapped for the other in between.
    struct stat source_stat, dest_stat;
    if (stat(source_path, &source_stat) == 0 && stat(dest_path, &dest_stat) == 0 &&
        same_file(source_stat, dest_stat))
        fail(1, "zelvok: %s and %s are the same file\n", source_path, dest_path);
    int source = open_file(source_path, O_RDONLY);
    if (source < 0 || fstat(source, &source_stat) != 0 || S_ISDIR(source_stat.st_mode))
        fail(1, "zelvok: cannot open %s\n", source_path);
    // DEST is opened without truncating it: it is emptied only once it is known not to be
    // SOURCE itself, which would otherwise be lost before a byte of it was read.
    int dest = open_file(dest_path, O_WRONLY | O_CREAT);
    if (dest < 0 || fstat(dest, &dest_stat) != 0)
        fail(1, "zelvok: cannot open %s\n", dest_path);
    if (same_file(source_stat, dest_stat))
        fail(1, "zelvok: %s and %s are the same file\n", source_path, dest_path);
    if (S_ISREG(dest_stat.st_mode) && ftruncate(dest, 0) != 0)
        fail(1, "zelvok: cannot write %s\n", dest_path);
    // A large regular file is enciphered in pieces on every processor.
    if (!S_ISREG(source_stat.st_mode) ||
        !encipher_in_pieces(setting, source, static_cast<std::uint64_t>(source_stat.st_size),
                            source_path, dest, dest_path))
        encipher_stream(setting, source, source_path, dest, dest_path);
    if (close(dest) != 0)
        fail(1, "zelvok: cannot write %s\n", dest_path);
    close(source);
}
}  // namespace zelvok
