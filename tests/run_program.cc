#include "tests/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace zelvok::testing_support {
scratch_dir::scratch_dir()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zelvok-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

scratch_dir::~scratch_dir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

bool wrapped()
{
    const char* wrapper = std::getenv("ZELVOK_TEST_WRAPPER");
    return wrapper && *wrapper;
}

program_result run_program(const program_run& run) { return run_program(run, ZELVOK_BIN); }

program_result run_program(const program_run& run, const std::string& binary)
{
    scratch_dir io;  // the captured streams, kept apart from the files under test
    std::string in = run.stdin_path.empty() ? io.file("stdin") : run.stdin_path;
    std::string out = run.stdout_path.empty() ? io.file("stdout") : run.stdout_path;
    if (run.stdin_path.empty())
        write_file(in, run.input);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, io.file("stderr").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!run.dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, run.dir.c_str());
    // ZELVOK_TEST_WRAPPER, such as "valgrind -q --error-exitcode=99", runs the program under
    // a checker, which is given argv[0] to find on a PATH that leads to the built program.
    std::vector<std::string> args;
    std::string program = binary;
    if (wrapped()) {
        static const bool path_set = [&] {
            std::string bin = binary;
            const char* path = std::getenv("PATH");
            std::string dirs =
                bin.substr(0, bin.rfind('/')) + (path ? std::string(":") + path : "");
            return setenv("PATH", dirs.c_str(), 1) == 0;
        }();
        if (!path_set)
            throw std::runtime_error("cannot set PATH");
        std::istringstream words(std::getenv("ZELVOK_TEST_WRAPPER"));
        for (std::string w; words >> w;)
            args.push_back(w);
        program = args.front();
    }
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int failed = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("cannot start " + program);
    int wstatus = 0;
    bool ended = false;
    for (int waited = 0; waited < run.interrupt_after_ms && !ended; waited += 10) {
        ended = waitpid(pid, &wstatus, WNOHANG) == pid;
        if (!ended)
            usleep(10000);
    }
    if (!ended) {
        if (run.interrupt_after_ms > 0)
            kill(pid, SIGINT);
        waitpid(pid, &wstatus, 0);
    }
    program_result result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    if (run.stdout_path.empty())
        result.out = read_file(out);
    result.err = read_file(io.file("stderr"));
    return result;
}
}  // namespace zelvok::testing_support
