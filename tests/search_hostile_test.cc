// zelvok-search under conditions that a plain run does not make: state files that are links,
// pipes, devices, held by another run or on a disk that fills up, and signals from outside.
// Each case must end within its deadline, leave the files it protects as they were, and say
// what went wrong once.
#include "tests/run_program.h"
#include "tests/uboat_message.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace zelvok::testing_support {
namespace {
using steady = std::chrono::steady_clock;

struct hostile_run {
    std::vector<std::string> args;  // after "zelvok-search --quiet"
    std::string dir;                // the working directory
    int signal = 0;                 // sent after signal_after_ms, when not 0
    int signal_after_ms = 0;
    long file_limit = 0;  // when above 0, no file may grow past this many bytes
    int deadline_ms = 60000;
};

struct outcome {
    int status = -1;  // exit status, 128 + signal, or -1 when it had to be killed
    std::string out, err;
};

// Runs zelvok-search on the U-264 message with standard output and error on pipes (which no
// file limit touches), and kills it at the deadline.
outcome run_search(const hostile_run& run)
{
    scratch_dir io;
    write_file(io.file("message"), uboat_cipher);
    std::vector<std::string> args = {"zelvok-search", "--quiet"};
    args.insert(args.end(), run.args.begin(), run.args.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return {};
    const std::string message = io.file("message");
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(message.c_str(), O_RDONLY);
        dup2(in, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        if (!run.dir.empty() && chdir(run.dir.c_str()) != 0)
            _exit(126);
        if (run.file_limit > 0) {
            // A full disk, as the program meets it: writes past the limit fail with EFBIG.
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{static_cast<rlim_t>(run.file_limit), static_cast<rlim_t>(run.file_limit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(ZELVOK_SEARCH_BIN, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    outcome result;
    auto start = steady::now();
    bool signalled = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&result.out, &result.err};
    for (int open_pipes = 2; open_pipes > 0;) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start);
        if (ms.count() > run.deadline_ms) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            close(out[0]);
            close(err[0]);
            result.status = -1;
            return result;
        }
        if (run.signal && !signalled && ms.count() >= run.signal_after_ms) {
            kill(pid, run.signal);
            signalled = true;
        }
        if (poll(fds, 2, 10) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    return result;
}

// The ciphertext-only search with the wheels, the rings and the left windows known: one unit,
// a fraction of a second.
const std::vector<std::string> one_unit = {"--reflector=b",    "--greek=Beta",   "--rotors=II IV I",
                                           "--rings=1 1 1 22", "--windows=VJ??", "--jobs=2"};
// The same with the greek window open and the middle one known: 26 units, a second or two on
// one thread.
const std::vector<std::string> many_units = {"--reflector=b",    "--greek=Beta",
                                             "--rotors=II IV I", "--rings=1 1 1 22",
                                             "--windows=?JN?",   "--jobs=1"};

std::vector<std::string> with(std::vector<std::string> args, const std::string& more)
{
    args.push_back(more);
    return args;
}

// How long a run of one unit takes here, in milliseconds.
int unit_ms()
{
    static const int ms = [] {
        auto start = steady::now();
        EXPECT_EQ(run_search({one_unit, ""}).status, 0);
        auto took = std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start);
        return static_cast<int>(took.count()) + 100;
    }();
    return ms;
}

// Runs a search of many units and sends it run.signal when it has done a few: after a few
// times the time of one unit, and again with twice the wait while early(outcome) says that
// it came before any unit was done (a machine busy with other work, a slow build).
template <class Early> outcome signalled_after_units(hostile_run run, Early early)
{
    outcome r;
    for (int wait = 3 * unit_ms(), tries = 0; tries < 4; ++tries, wait *= 2) {
        std::remove((run.dir + "/s").c_str());
        run.signal_after_ms = wait;
        // A run ends soon after the signal, however long the wait for it was.
        run.deadline_ms = wait + 60000;
        r = run_search(run);
        if (r.status != 128 + run.signal || !early(r))
            break;
    }
    return r;
}

bool is_state(const std::string& text)
{
    return text.rfind("zelvok-search state 1\n", 0) == 0 && text.find("\ncheck ") != text.npos;
}

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string name = e->d_name; name != "." && name != "..")
                names.push_back(name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SearchHostile, StateFilesThatCannotBeTaken)
{
    // Each is refused at once, before any search, and what it points at is left as it was.
    struct state_case {
        const char* name;
        void (*make)(const scratch_dir&);
        std::string path, err;
    };
    // clang-format off
    const state_case cases[] = {
        {"no_directory",   [](const scratch_dir&) {}, "nodir/s",
         "cannot write state file nodir/s: No such file or directory"},
        {"file_as_directory", [](const scratch_dir& d) { write_file(d.file("f"), "x"); }, "f/s",
         "cannot write state file f/s: Not a directory"},
        {"directory",      [](const scratch_dir& d) { mkdir(d.file("s").c_str(), 0755); }, "s",
         "refusing state file s: not a regular file"},
        {"fifo",           [](const scratch_dir& d) { mkfifo(d.file("s").c_str(), 0644); }, "s",
         "refusing state file s: not a regular file"},
        {"device",         [](const scratch_dir&) {}, "/dev/null",
         "refusing state file /dev/null: not a regular file"},
        {"link_to_file",   [](const scratch_dir& d) { symlink("victim", d.file("s").c_str()); }, "s",
         "refusing state file s: not a regular file"},
        {"dangling_link",  [](const scratch_dir& d) { symlink("nothere", d.file("s").c_str()); }, "s",
         "refusing state file s: not a regular file"},
    };
    // clang-format on
    for (const state_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir;
        write_file(dir.file("victim"), "precious\n");
        c.make(dir);
        std::vector<std::string> before = names_in(dir.path());
        outcome r = run_search({with(many_units, "--state=" + c.path), dir.path(), 0, 0, 0, 5000});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zelvok-search: " + c.err + "\n");
        EXPECT_EQ(read_file(dir.file("victim")), "precious\n");
        EXPECT_EQ(names_in(dir.path()), before) << "a file made or left behind";
    }
}

TEST(SearchHostile, SavesNeverWriteThroughALink)
{
    // A link where the old program wrote its temporary file: the save makes files of its own.
    scratch_dir dir;
    write_file(dir.file("victim"), "precious\n");
    ASSERT_EQ(symlink("victim", dir.file("s.new").c_str()), 0);
    outcome r = run_search({with(one_unit, "--state=s"), dir.path()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(uboat_key), std::string::npos) << r.out;
    EXPECT_EQ(read_file(dir.file("victim")), "precious\n");
    struct stat s;
    ASSERT_EQ(lstat(dir.file("s").c_str(), &s), 0);
    EXPECT_TRUE(S_ISREG(s.st_mode));
    EXPECT_TRUE(is_state(read_file(dir.file("s"))));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"s", "s.new", "victim"}));
}

TEST(SearchHostile, AStateFileInUseIsRefused)
{
    scratch_dir dir;
    const std::string state = dir.file("s");
    // A state held while it is new (another run just made it) and after a finished run; the
    // second held by a shared lock, which a run's lock, for itself alone, must not share.
    for (bool finished : {false, true}) {
        SCOPED_TRACE(finished ? "finished" : "new");
        std::remove(state.c_str());
        if (finished)
            ASSERT_EQ(run_search({with(one_unit, "--state=s"), dir.path()}).status, 0);
        else
            write_file(state, "");
        std::string text = read_file(state);
        int held = open(state.c_str(), O_RDONLY);
        ASSERT_EQ(flock(held, (finished ? LOCK_SH : LOCK_EX) | LOCK_NB), 0);
        outcome r = run_search({with(one_unit, "--state=s"), dir.path(), 0, 0, 0, 5000});
        close(held);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "zelvok-search: refusing state file s: in use by another run\n");
        EXPECT_EQ(read_file(state), text);
    }
    // Two runs at once on one new state file: one searches (until Ctrl-C), the other is
    // refused, and the file is the first's.
    std::remove(state.c_str());
    const hostile_run both = {with(many_units, "--state=s"), dir.path(), SIGINT, 1500};
    outcome first, second;
    std::thread other([&] { second = run_search(both); });
    first = run_search(both);
    other.join();
    EXPECT_EQ(std::min(first.status, second.status), 1) << first.err << second.err;
    EXPECT_EQ(std::max(first.status, second.status), 130) << first.err << second.err;
    const outcome& refused = first.status == 1 ? first : second;
    EXPECT_EQ(refused.err, "zelvok-search: refusing state file s: in use by another run\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(is_state(read_file(state)));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"s"});
}

TEST(SearchHostile, AFullDiskLosesTheCheckpointNotTheKeys)
{
    // The state saved at the start fits; the one at the end, with a key, does not. The keys
    // are printed all the same, and the file keeps the state saved before, which a run with
    // room goes on from.
    scratch_dir dir;
    outcome full = run_search({with(one_unit, "--state=s"), dir.path(), 0, 0, 120});
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.err, "zelvok-search: cannot write state file s: File too large (the search "
                        "is complete and its keys are printed)\n");
    EXPECT_NE(full.out.find(uboat_key), std::string::npos) << full.out;
    std::string saved = read_file(dir.file("s"));
    EXPECT_TRUE(is_state(saved)) << saved;
    EXPECT_NE(saved.find("\nnext 0\n"), std::string::npos) << saved;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"s"}) << "a temporary file left";
    outcome room = run_search({with(one_unit, "--state=s"), dir.path()});
    EXPECT_EQ(room.status, 0);
    EXPECT_EQ(room.err, "");
    EXPECT_EQ(room.out, full.out);
    // Stopped when the state has grown past the room: the run ends as Ctrl-C ends it, and
    // the file keeps the first state.
    scratch_dir stopped;
    outcome r =
        signalled_after_units({with(many_units, "--state=s"), stopped.path(), SIGINT, 0, 120},
                              [](const outcome& o) { return o.err.empty(); });
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "zelvok-search: cannot write state file s: File too large (it holds the "
                     "state saved before)\n");
    EXPECT_NE(read_file(stopped.file("s")).find("\nnext 0\n"), std::string::npos);
    // A state found with a key, which takes more room than there is: the run could not save
    // it again, and is refused before the search.
    std::string finished = read_file(dir.file("s"));
    ASSERT_GT(finished.size(), 120u) << finished;
    outcome again = run_search({with(one_unit, "--state=s"), dir.path(), 0, 0, 120});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.out, "");
    EXPECT_EQ(again.err, "zelvok-search: cannot write state file s: File too large\n");
    EXPECT_EQ(read_file(dir.file("s")), finished);
    // No room even for the first state: refused before the search.
    scratch_dir none;
    outcome refused = run_search({with(one_unit, "--state=s"), none.path(), 0, 0, 10});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "zelvok-search: cannot write state file s: File too large\n");
    EXPECT_TRUE(names_in(none.path()).empty());
}
TEST(SearchHostile, SignalsEndARunAsCtrlCDoes)
{
    // SIGTERM and SIGHUP, as a system going down or a closed terminal sends them: nothing on
    // standard output, status 128 + the signal, and without a crib the state saved.
    const std::vector<std::string> crib = {"--crib=VONVONJLOOKSJH", "--at=0", "--reflector=b",
                                           "--greek=Beta", "--jobs=1"};
    for (int sig : {SIGTERM, SIGHUP, SIGINT})
        for (bool with_crib : {false, true}) {
            SCOPED_TRACE(std::string(strsignal(sig)) + (with_crib ? " crib" : " ciphertext-only"));
            scratch_dir dir;
            std::vector<std::string> args = with_crib ? crib : with(many_units, "--state=s");
            hostile_run run{args, dir.path(), sig, 1000};
            outcome r =
                with_crib ? run_search(run) : signalled_after_units(run, [&](const outcome&) {
                    return read_file(dir.file("s")).find("\nnext 0\n") != std::string::npos;
                });
            EXPECT_EQ(r.status, 128 + sig);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err, "");
            if (!with_crib) {
                std::string saved = read_file(dir.file("s"));
                EXPECT_TRUE(is_state(saved)) << saved;
                EXPECT_EQ(saved.find("\nnext 0\n"), std::string::npos)
                    << "nothing saved at the end";
            }
        }
}
}  // namespace
}  // namespace zelvok::testing_support
