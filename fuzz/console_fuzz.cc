// The console on any input bytes. It must end without a fault, and no byte of a line too
// long for it may run: the input with every such line swapped for a harmless one of the same
// kind gives the very same output.
#include "frontend/console.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace zelvok;

namespace {
int input_fd = -1, output_fd = -1;

std::string run(const std::string& input)
{
    ftruncate(input_fd, 0);
    pwrite(input_fd, input.data(), input.size(), 0);
    std::fseek(stdin, 0, SEEK_SET);  // drops what stdin held of the last input
    std::clearerr(stdin);
    std::fflush(stdout);
    ftruncate(output_fd, 0);
    lseek(output_fd, 0, SEEK_SET);
    machine m = start_machine;  // a fresh machine for each input
    run_console(m);
    std::fflush(stdout);
    std::string output(static_cast<std::size_t>(lseek(output_fd, 0, SEEK_END)), '\0');
    pread(output_fd, output.data(), output.size(), 0);
    return output;
}

// The same input with each line of 74 or more bytes before its newline (or its end) made of
// the letter x alone.
std::string harmless(const std::string& input)
{
    std::string out;
    for (std::size_t at = 0; at < input.size();) {
        std::size_t newline = input.find('\n', at);
        std::size_t end = newline == std::string::npos ? input.size() : newline;
        std::size_t length = end - at;
        out += length >= 74 ? std::string(length, 'x') : input.substr(at, length);
        if (newline != std::string::npos)
            out += '\n';
        at = end + 1;
    }
    return out;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    input_fd = memfd_create("console-input", 0);
    output_fd = memfd_create("console-output", 0);
    dup2(input_fd, 0);
    dup2(output_fd, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    if (run(input) != run(harmless(input)))
        std::abort();
    return 0;
}
