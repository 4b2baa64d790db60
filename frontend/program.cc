#include "frontend/program.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace zelvok {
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
