#include "frontend/streams.h"

#include "machine/stream_cipher.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvok {
mode run_mode = mode::interactive;
const char* source_path = nullptr;
const char* dest_path = nullptr;

namespace {
using block = std::array<unsigned char, 64 * 1024>;

// Reports a failure on one file ("zelvok: cannot open %s") and ends the program.
[[noreturn]] void fail(const char* format, const char* path)
{
    std::fprintf(stderr, format, path);
    end_program(1);
}

// Copies in to out through the cipher; the names are what the messages quote.
void encipher_stream(std::FILE* in, const char* in_name, std::FILE* out, const char* out_name)
{
    stream_cipher cipher;
    block buffer;
    std::size_t got;
    do {
        got = std::fread(buffer.data(), 1, buffer.size(), in);
        cipher.encipher(buffer.data(), got);
        if (std::fwrite(buffer.data(), 1, got, out) != got) {
            if (out == stdout)
                end_program(1);  // which reports standard output itself
            fail("zelvok: cannot write %s\n", out_name);
        }
    } while (got == buffer.size());
    if (std::ferror(in))
        fail("zelvok: cannot read %s\n", in_name);
}
}  // namespace

void run_filter() { encipher_stream(stdin, "standard input", stdout, "standard output"); }

void run_files()
{
    int source = open(source_path, O_RDONLY);
    struct stat source_stat;
    if (source < 0 || fstat(source, &source_stat) != 0 || S_ISDIR(source_stat.st_mode))
        fail("zelvok: cannot open %s\n", source_path);
    // DEST is opened without truncating it: it is emptied only once it is known not to be
    // SOURCE itself, which would otherwise be lost before a byte of it was read.
    int dest = open(dest_path, O_WRONLY | O_CREAT, 0666);
    struct stat dest_stat;
    if (dest < 0 || fstat(dest, &dest_stat) != 0)
        fail("zelvok: cannot open %s\n", dest_path);
    if (S_ISREG(dest_stat.st_mode)) {
        if (dest_stat.st_dev == source_stat.st_dev && dest_stat.st_ino == source_stat.st_ino) {
            std::fprintf(stderr, "zelvok: %s and %s are the same file\n", source_path, dest_path);
            end_program(1);
        }
        if (ftruncate(dest, 0) != 0)
            fail("zelvok: cannot write %s\n", dest_path);
    }
    std::FILE* in = fdopen(source, "rb");
    std::FILE* out = fdopen(dest, "wb");
    if (in == nullptr)
        fail("zelvok: cannot open %s\n", source_path);
    if (out == nullptr)
        fail("zelvok: cannot open %s\n", dest_path);
    encipher_stream(in, source_path, out, dest_path);
    if (std::fclose(out) != 0)
        fail("zelvok: cannot write %s\n", dest_path);
    std::fclose(in);
}

void end_program(int status)
{
    // Output lost on standard output is a failure, whatever the mode: report it once, here.
    bool lost = std::ferror(stdout) != 0;
    if (std::fclose(stdout) != 0)
        lost = true;
    if (lost) {
        std::fputs("zelvok: cannot write standard output\n", stderr);
        status = 1;
    }
    std::exit(status);
}
}  // namespace zelvok
