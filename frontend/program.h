// The program's messages and its single way out.
#pragma once

namespace zelvok {
// Writes a message to standard error; the caller gives the "zelvok: " prefix and line end.
[[gnu::format(printf, 1, 2)]] void report(const char* format, ...);

// Reports the message on standard error, then ends the program with the given status.
[[noreturn, gnu::format(printf, 2, 3)]] void fail(int status, const char* format, ...);

// Passes on what standard output holds; when anything written there has been lost, reports
// "cannot write standard output" and ends the program with status 1.
void check_standard_output();

// Ends the program with the given status, or with 1 after "cannot write standard output"
// when anything written there was lost. Every end of the program comes here.
[[noreturn]] void end_program(int status);
}  // namespace zelvok
