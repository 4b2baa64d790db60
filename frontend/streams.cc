#include "frontend/streams.h"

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

// Writes all of the bytes, however few the system takes at a time; false when it fails.
bool write_all(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t put = write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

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
}  // namespace

void run_filter(const machine& setting)
{
    // Nothing has gone to standard output through its buffer, which is bypassed here.
    encipher_stream(setting, STDIN_FILENO, "standard input", STDOUT_FILENO, "standard output");
}

void run_files(const machine& setting, const char* source_path, const char* dest_path)
{
    int source = open(source_path, O_RDONLY);
    struct stat source_stat;
    if (source < 0 || fstat(source, &source_stat) != 0 || S_ISDIR(source_stat.st_mode))
        fail(1, "zelvok: cannot open %s\n", source_path);
    // DEST is opened without truncating it: it is emptied only once it is known not to be
    // SOURCE itself, which would otherwise be lost before a byte of it was read.
    int dest = open(dest_path, O_WRONLY | O_CREAT, 0666);
    struct stat dest_stat;
    if (dest < 0 || fstat(dest, &dest_stat) != 0)
        fail(1, "zelvok: cannot open %s\n", dest_path);
    if (S_ISREG(dest_stat.st_mode)) {
        if (dest_stat.st_dev == source_stat.st_dev && dest_stat.st_ino == source_stat.st_ino)
            fail(1, "zelvok: %s and %s are the same file\n", source_path, dest_path);
        if (ftruncate(dest, 0) != 0)
            fail(1, "zelvok: cannot write %s\n", dest_path);
    }
    encipher_stream(setting, source, source_path, dest, dest_path);
    if (close(dest) != 0)
        fail(1, "zelvok: cannot write %s\n", dest_path);
    close(source);
}
}  // namespace zelvok
