// Running the built program as a user would, with no shell between.
#pragma once
#include <string>
#include <vector>

namespace zelvok::testing_support {
struct program_run {
    std::vector<std::string> args;  // argv[0] first
    std::string input;              // standard input, unless stdin_path is set
    std::string stdin_path;         // a path to open as standard input instead
    std::string stdout_path;        // a path to open as standard output instead of capturing it
    std::string dir;                // the working directory
    int interrupt_after_ms = 0;     // when above 0, a SIGINT after that long, as Ctrl-C sends
};

struct program_result {
    std::string out, err;
    int status;  // the exit status, or 128 + the signal that ended it
};

program_result run_program(const program_run& run);
// The same with another of the built programs.
program_result run_program(const program_run& run, const std::string& program);

// True when the program runs under a checker, which cannot start it under any name.
bool wrapped();

// A fresh directory, removed with all it holds when the object goes.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& content);
}  // namespace zelvok::testing_support
