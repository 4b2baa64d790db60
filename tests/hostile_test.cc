// The program under conditions that a plain run does not make: standard streams closed or
// pointing into the files it works on, pipes and devices as operands, output that is gone.
// Each case must end within seconds, leave the files it protects as they were, and say what
// went wrong once.
#include "tests/run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace zelvok::testing_support {
namespace {
// What becomes of one standard descriptor of the program.
struct stream {
    enum kind { capture, closed, file, append, inherit } how = capture;
    std::string path;  // for file and append
    int fd = -1;       // for inherit: this process's descriptor
};

struct outcome {
    int status = -1;  // exit status, 128 + signal, or -1 when it had to be killed
    std::string err;
};

// Runs zelvok in dir with the given standard descriptors; kills it after the deadline.
outcome run_with(const std::string& dir, std::vector<std::string> args, stream in, stream out,
                 stream err, std::chrono::milliseconds deadline = std::chrono::seconds(5))
{
    scratch_dir io;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string err_path = io.file("stderr");
    auto set = [&](int fd, const stream& s, int read_write) {
        switch (s.how) {
        case stream::capture:
            if (fd == 0)
                posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDONLY, 0);
            else
                posix_spawn_file_actions_addopen(&actions, fd, err_path.c_str(),
                                                 O_WRONLY | O_CREAT | O_APPEND, 0644);
            break;
        case stream::closed:
            posix_spawn_file_actions_addclose(&actions, fd);
            break;
        case stream::file:
            posix_spawn_file_actions_addopen(&actions, fd, s.path.c_str(), read_write, 0644);
            break;
        case stream::append:
            posix_spawn_file_actions_addopen(&actions, fd, s.path.c_str(),
                                             O_WRONLY | O_APPEND | O_CREAT, 0644);
            break;
        case stream::inherit:
            posix_spawn_file_actions_adddup2(&actions, s.fd, fd);
            break;
        }
    };
    set(0, in, O_RDONLY);
    set(1, out, O_WRONLY | O_CREAT | O_TRUNC);
    set(2, err, O_WRONLY | O_CREAT | O_TRUNC);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    args.insert(args.begin(), "zelvok");
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    int failed = posix_spawn(&pid, ZELVOK_BIN, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    outcome result;
    if (failed != 0) {
        ADD_FAILURE() << "cannot start " << ZELVOK_BIN;
        return result;
    }
    auto until = std::chrono::steady_clock::now() + deadline;
    int wstatus = 0;
    while (waitpid(pid, &wstatus, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > until) {
            kill(pid, SIGKILL);
            waitpid(pid, &wstatus, 0);
            result.err = read_file(err_path);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    result.err = read_file(err_path);
    return result;
}

const stream capture{};
const stream closed{stream::closed, "", -1};
stream file(const std::string& path) { return {stream::file, path}; }
stream append(const std::string& path) { return {stream::append, path}; }
stream inherit(int fd) { return {stream::inherit, "", fd}; }

TEST(Hostile, ClosedStandardStreamsNeverLeadIntoTheFiles)
{
    scratch_dir dir;
    struct {
        const char* name;
        std::vector<std::string> args;
        stream in, out, err;
        std::string dest_after;  // what "dest" holds afterwards; "f" must stay ORIGINAL
        int status;
    } const cases[] = {
        {"same_file_out_and_err_closed", {"f", "f"}, capture, closed, closed, "", 1},
        {"same_file_in_and_err_closed", {"f", "f"}, closed, capture, closed, "", 1},
        {"cannot_read_out_and_err_closed",
         {"/proc/self/mem", "dest"},
         capture,
         closed,
         closed,
         "",
         1},
        {"cannot_read_in_and_err_closed",
         {"/proc/self/mem", "dest"},
         closed,
         capture,
         closed,
         "",
         1},
        {"all_three_closed", {"f", "dest"}, closed, closed, closed, "TCGADECG\n", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir.file("f"), "ORIGINAL\n");
        unlink(dir.file("dest").c_str());
        outcome r = run_with(dir.path(), c.args, c.in, c.out, c.err);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(read_file(dir.file("f")), "ORIGINAL\n");
        if (c.args[1] == "dest") {
            EXPECT_EQ(read_file(dir.file("dest")), c.dest_after);
        }
    }
}

TEST(Hostile, SameFileUnderAnyKindButACharacterDevice)
{
    scratch_dir dir;
    ASSERT_EQ(mkfifo(dir.file("p").c_str(), 0600), 0);
    write_file(dir.file("f"), "ORIGINAL\n");
    // With no writer, opening the pipe would wait for ever; with one, the program would read
    // its own output for ever.
    outcome alone = run_with(dir.path(), {"p", "p"}, capture, capture, capture);
    EXPECT_EQ(alone.status, 1);
    EXPECT_EQ(alone.err, "zelvok: p and p are the same file\n");
    int writer = open(dir.file("p").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "HELLO\n", 6), 6);
    outcome fed = run_with(dir.path(), {"p", "./p"}, capture, capture, capture);
    EXPECT_EQ(fed.status, 1);
    EXPECT_EQ(fed.err, "zelvok: p and ./p are the same file\n");
    close(writer);

    // A character device is read and written as two streams: both names may be one device.
    outcome null = run_with(dir.path(), {"/dev/null", "/dev/null"}, capture, capture, capture);
    EXPECT_EQ(null.status, 0);
    EXPECT_EQ(null.err, "");
    // Standard input and output by their names, each a different file.
    outcome named = run_with(dir.path(), {"/dev/stdin", "/dev/stdout"}, file(dir.file("f")),
                             file(dir.file("g")), capture);
    EXPECT_EQ(named.status, 0);
    EXPECT_EQ(read_file(dir.file("g")), "TCGADECG\n");
    // The same file as both, through those names.
    outcome one = run_with(dir.path(), {"/dev/stdin", "/dev/stdout"}, file(dir.file("f")),
                           append(dir.file("f")), capture);
    EXPECT_EQ(one.status, 1);
    EXPECT_EQ(one.err, "zelvok: /dev/stdin and /dev/stdout are the same file\n");
    EXPECT_EQ(read_file(dir.file("f")), "ORIGINAL\n");
}

TEST(Hostile, SameBlockDeviceIsRefused)
{
    scratch_dir dir;
    const std::string image = dir.file("disk");
    write_file(image, std::string(64 * 1024, 'A'));
    std::string command = "losetup --find --show " + image + " 2>/dev/null";
    std::FILE* p = popen(command.c_str(), "r");
    std::string device;
    for (int c; p != nullptr && (c = std::fgetc(p)) != EOF && c != '\n';)
        device += static_cast<char>(c);
    if (p != nullptr)
        pclose(p);
    if (device.empty())
        GTEST_SKIP() << "no loop device can be made here (needs root and /dev/loop-control)";
    outcome r = run_with(dir.path(), {device, device}, capture, capture, capture);
    std::system(("losetup -d " + device).c_str());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zelvok: " + device + " and " + device + " are the same file\n");
    EXPECT_EQ(read_file(image), std::string(64 * 1024, 'A'));
}

TEST(Hostile, FilterRefusesToReadItsOwnOutput)
{
    scratch_dir dir;
    write_file(dir.file("f"), "HELLO\n");
    outcome r = run_with(dir.path(), {"-f"}, file(dir.file("f")), append(dir.file("f")), capture);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "zelvok: standard input and standard output are the same file\n");
    EXPECT_EQ(read_file(dir.file("f")), "HELLO\n");
    // Different files, one appended to, are fine.
    outcome other =
        run_with(dir.path(), {"-f"}, file(dir.file("f")), append(dir.file("g")), capture);
    EXPECT_EQ(other.status, 0);
    EXPECT_EQ(read_file(dir.file("g")), "ILBDA\n");
}

TEST(Hostile, LostStandardOutputIsReportedOnceAndOnlyWhenWritten)
{
    scratch_dir dir;
    write_file(dir.file("in"), "HELLO\n");
    write_file(dir.file("a"), "A\n");
    struct {
        const char* name;
        std::vector<std::string> args;
        stream in;
        std::string err;
        int status;
    } const cases[] = {
        {"filter", {"-f"}, file(dir.file("a")), "zelvok: cannot write standard output\n", 1},
        {"filter_without_letters", {"-f"}, file("/dev/null"), "", 0},
        {"file_mode_writes_nothing_there", {"in", "out"}, capture, "", 0},
        {"version", {"-v"}, capture, "zelvok: cannot write standard output\n", 1},
        {"console", {}, file(dir.file("a")), "zelvok: cannot write standard output\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcome r = run_with(dir.path(), c.args, c.in, closed, capture);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
    }
    EXPECT_EQ(read_file(dir.file("out")), "ILBDA\n");
}

// Feeds "in A" lines into a pipe until the reader is gone: a console that went on without
// its output would never end.
TEST(Hostile, ConsoleEndsAtTheFirstLostWrite)
{
    struct sigaction ignore = {}, saved;
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &saved);  // inherited by the program: the reader-gone case
    scratch_dir dir;
    for (const char* where : {"full", "closed", "reader_gone"}) {
        SCOPED_TRACE(where);
        int feed[2];
        ASSERT_EQ(pipe(feed), 0);
        std::atomic<bool> done = false;
        std::thread writer([&] {
            const std::string lines = [] {
                std::string s;
                for (int i = 0; i < 1000; ++i)
                    s += "in A\n";
                return s;
            }();
            while (!done && write(feed[1], lines.data(), lines.size()) > 0) {
            }
        });
        int gone[2] = {-1, -1};
        stream out = closed;
        if (std::string(where) == "full") {
            out = file("/dev/full");
        } else if (std::string(where) == "reader_gone") {
            ASSERT_EQ(pipe(gone), 0);
            close(gone[0]);
            out = inherit(gone[1]);
        }
        outcome r = run_with(dir.path(), {}, inherit(feed[0]), out, capture);
        done = true;
        close(feed[0]);  // the writer's next write fails, and it stops
        writer.join();
        close(feed[1]);
        if (gone[1] >= 0)
            close(gone[1]);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "zelvok: cannot write standard output\n");
    }
    sigaction(SIGPIPE, &saved, nullptr);
}
}  // namespace
}  // namespace zelvok::testing_support
