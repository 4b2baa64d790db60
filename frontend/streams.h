// The run modes, the two stream modes and the program's single way out.
#pragma once

namespace zelvok {
enum class mode { interactive, filter, files };
extern mode run_mode;
extern const char* source_path;  // the operands as written; set only together with run_mode
extern const char* dest_path;

// Enciphers standard input to standard output.
void run_filter();
// Enciphers the file source_path into dest_path, which is created or emptied. Refuses a
// SOURCE that is a directory and a DEST that is the same file as SOURCE.
void run_files();

// Ends the program with the given status, or with 1 after "cannot write standard output"
// when anything written there was lost.
[[noreturn]] void end_program(int status);
}  // namespace zelvok
