// A filter on one named kernel, for the ratio script: standard input to standard output in
// blocks of 64 KiB, as the program's filter runs, with the default setting.
//   usage: kernel_filter scalar|sse4.1|avx2
#include "zelvok/block_cipher.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    using namespace zelvok;
    kernel chosen = kernel::scalar;
    bool known = false;
    for (kernel k : all_kernels)
        if (argc == 2 && std::strcmp(argv[1], kernel_name(k)) == 0) {
            chosen = k;
            known = kernel_supported(k);
        }
    if (!known) {
        std::fprintf(stderr, "usage: kernel_filter KERNEL (one this processor runs)\n");
        return 2;
    }
    block_cipher cipher(start_machine, chosen);
    static std::array<unsigned char, 64 * 1024> buffer;
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer.data(), buffer.size());
        if (got == 0)
            return 0;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return 1;
        cipher.encipher(std::span(buffer.data(), static_cast<std::size_t>(got)));
        for (ssize_t at = 0; at < got;) {
            ssize_t put =
                write(STDOUT_FILENO, buffer.data() + at, static_cast<std::size_t>(got - at));
            if (put <= 0 && errno != EINTR)
                return 1;
            at += put > 0 ? put : 0;
        }
    }
}
