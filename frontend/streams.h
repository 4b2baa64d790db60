// The run modes and the two stream modes.
#pragma once
#include "zelvok/machine.h"

namespace zelvok {
enum class mode { interactive, filter, files };

// What the command line asks for: the mode, and for the file mode the operands as written.
struct run_request {
    mode run = mode::interactive;
    const char* source_path = nullptr;
    const char* dest_path = nullptr;
};

// Enciphers standard input to standard output on the given setting.
void run_filter(const machine& setting);
// Enciphers the file source_path into dest_path, which is created or emptied. Refuses a
// SOURCE that is a directory and a DEST that is the same file as SOURCE.
void run_files(const machine& setting, const char* source_path, const char* dest_path);
}  // namespace zelvok
