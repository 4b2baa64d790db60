#include "frontend/program.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace zelvok {
namespace {
[[noreturn]] void lost_standard_output()
{
    // Straight out: what is left in the buffer is lost already, and must not be reported again.
    std::fputs("zelvok: cannot write standard output\n", stderr);
    std::exit(1);
}
}  // namespace

void report(const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

void fail(int status, const char* format, ...)
{
    std::va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    end_program(status);
}

void check_standard_output()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        lost_standard_output();
}

void end_program(int status)
{
    check_standard_output();
    // Closing reports a write that failed late. A standard output that was closed from the
    // start is no failure as long as nothing was written to it: that write would have failed.
    if (close(STDOUT_FILENO) != 0 && errno != EBADF && errno != EINTR)
        lost_standard_output();
    std::exit(status);
}
}  // namespace zelvok
