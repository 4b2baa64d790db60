// zelvok-search on a real terminal: the progress line on standard error, shown only there and
// only without --quiet, written over itself and wiped at the end; and Ctrl-C typed on it.
#include "tests/run_program.h"
#include "tests/uboat_message.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace zelvok::testing_support {
namespace {
using std::chrono::seconds;
using steady = std::chrono::steady_clock;

// The search on the U-264 message, read from a file, with a terminal as its controlling
// terminal, standard input and standard error (or standard error to a file), and standard
// output to a file of its own, so that what it prints there is kept apart.
class search_on_terminal {
public:
    explicit search_on_terminal(std::vector<std::string> args, bool stderr_on_terminal = true)
    {
        write_file(dir_.file("message"), uboat_cipher);
        args.insert(args.begin(), "zelvok-search");
        args.push_back(dir_.file("message"));
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = dir_.file("stdout"), err = dir_.file("stderr");
        started_ = steady::now();
        pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            // The terminal's echo of a typed ^C is not the program's, and may come after the
            // program's last write: without it, everything on the terminal is the program's.
            termios mode;
            if (tcgetattr(STDIN_FILENO, &mode) == 0) {
                mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
                tcsetattr(STDIN_FILENO, TCSANOW, &mode);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            signal(SIGINT, SIG_DFL);
            dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
            if (!stderr_on_terminal)
                dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
            execv(ZELVOK_SEARCH_BIN, argv.data());
            _exit(127);
        }
    }
    ~search_on_terminal()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            close(fd_);
    }
    search_on_terminal(const search_on_terminal&) = delete;
    search_on_terminal& operator=(const search_on_terminal&) = delete;

    // Reads the terminal until it shows the text (or, for no text, until the program has
    // closed it); false if the time runs out first.
    bool read_until(const std::string& text, seconds limit)
    {
        auto deadline = steady::now() + limit;
        while (text.empty() || screen_.find(text) == std::string::npos) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - steady::now());
            if (left.count() <= 0)
                return false;
            pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
                continue;
            char buffer[4096];
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)  // the program has ended and its side of the terminal is closed
                return text.empty();
            screen_.append(buffer, static_cast<std::size_t>(n));
        }
        return true;
    }

    void send(int signal) { kill(pid_, signal); }

    void type(const std::string& keys)
    {
        ASSERT_EQ(write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    // Waits for the end of the program: its exit status, or -1 if it did not end in time.
    int finish(seconds limit)
    {
        auto deadline = steady::now() + limit;
        EXPECT_TRUE(read_until("", limit)) << "the terminal is still open";
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (steady::now() > deadline)
                return -1;
            usleep(10000);
        }
        pid_ = -1;
        took_ = std::chrono::duration<double>(steady::now() - started_).count();
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    const std::string& screen() const { return screen_; }
    std::string out() const { return read_file(dir_.file("stdout")); }
    std::string err() const { return read_file(dir_.file("stderr")); }
    double took() const { return took_; }

private:
    scratch_dir dir_;
    int fd_ = -1;
    pid_t pid_ = -1;
    std::string screen_;
    steady::time_point started_;
    double took_ = 0;
};

// The terminal's bytes with the control characters made visible.
std::string visible(const std::string& screen)
{
    std::string text;
    for (char c : screen)
        text += c == '\r'     ? std::string("\\r")
                : c == '\033' ? std::string("\\e")
                              : std::string(1, c);
    return text;
}

// One progress line as written, such as "\r 12.3%  4.56e+07 states/s  1:23 left\e[K": from
// the start of the line, the share done, the states tested per second and the time left ("?"
// before any is known), then the rest of the line erased.
bool progress_line(const std::string& write, double& share)
{
    const std::string end = " left\x1b[K";
    std::size_t percent = write.find("%  "), rate = write.find(" states/s  ");
    if (write[0] != '\r' || percent == std::string::npos || rate == std::string::npos ||
        rate < percent || write.size() < rate + 11 + end.size() ||
        write.compare(write.size() - end.size(), end.size(), end) != 0)
        return false;
    const char* text = write.c_str();
    char* stop = nullptr;
    share = std::strtod(text + write.find_first_not_of(' ', 1), &stop);
    bool share_read = stop == text + percent;
    std::strtod(text + percent + 3, &stop);
    bool rate_read = stop == text + rate;
    std::string left = write.substr(rate + 11, write.size() - end.size() - rate - 11);
    return share_read && rate_read && (left == "?" || (!left.empty() && std::isdigit(left[0])));
}

// Checks that the terminal shows progress lines, each written over the one before from the
// start of the line, and then the line wiped; returns the percentage done in each.
std::vector<double> progress_lines(const std::string& screen)
{
    SCOPED_TRACE(visible(screen));
    EXPECT_EQ(screen.find('\n'), std::string::npos) << "progress lines written on new lines";
    std::vector<std::string> writes;
    for (std::size_t at = 0; at < screen.size();) {
        std::size_t next = screen.find('\r', at + 1);
        writes.push_back(screen.substr(at, next - at));
        at = next;
    }
    std::vector<double> shares;
    for (std::size_t i = 0; i < writes.size(); ++i) {
        double share = 0;
        if (i + 1 == writes.size())
            EXPECT_EQ(writes[i], "\r\x1b[K") << "the line is not wiped at the end";
        else if (progress_line(writes[i], share))
            shares.push_back(share);
        else
            ADD_FAILURE() << "not a progress line: " << visible(writes[i]);
    }
    EXPECT_FALSE(shares.empty()) << "no progress line";
    return shares;
}

TEST(SearchTerminal, ProgressShownOnlyOnATerminalAndWipedAtTheEnd)
{
    // A crib search of a couple of seconds, on two threads.
    const std::vector<std::string> space = {"--crib=VONVONJLOOKSJH", "--at=0",
                                            "--reflector=b",         "--greek=Beta",
                                            "--rotors=II IV ?",      "--jobs=2"};
    std::vector<std::string> quietly = space;
    quietly.push_back("--quiet");
    // The three at once: the test takes the time of one.
    search_on_terminal shown(space), quiet(quietly), piped(space, false);
    for (search_on_terminal* run : {&shown, &quiet, &piped})
        EXPECT_EQ(run->finish(seconds(600)), 0) << visible(run->screen()) << run->err();

    std::vector<double> shares = progress_lines(shown.screen());
    for (std::size_t i = 1; i < shares.size(); ++i)
        EXPECT_LE(shares[i - 1], shares[i]);
    if (!shares.empty()) {
        EXPECT_LT(shares.front(), 100.0) << "the share done counted against no total";
        EXPECT_LE(shares.back(), 100.0);
    }
    EXPECT_LE(static_cast<double>(shares.size()), 5 * shown.took() + 1)
        << "more than a few refreshes a second";
    EXPECT_EQ(quiet.screen(), "");
    EXPECT_EQ(piped.screen(), "");
    EXPECT_EQ(piped.err(), "");
    EXPECT_NE(shown.out().find(uboat_key), std::string::npos) << shown.out();
    EXPECT_EQ(quiet.out(), shown.out());
    EXPECT_EQ(piped.out(), shown.out());
}

TEST(SearchTerminal, CtrlCAndSignalsEndTheSearchAtOnceAndWipeTheLine)
{
    // Searches of many minutes: with a crib, its offset and all but the reflector and the
    // greek wheel open; and from the ciphertext alone, every window open.
    const std::vector<std::vector<std::string>> searches = {
        {"--crib=VONVONJLOOKSJH", "--reflector=b", "--greek=Beta", "--jobs=2"},
        {"--reflector=b", "--greek=Beta", "--rotors=II IV I", "--rings=1 1 1 22", "--jobs=2"},
    };
    // Ctrl-C typed, and SIGTERM and SIGHUP sent: each ends the run alike.
    for (const auto& args : searches)
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
            SCOPED_TRACE(args[0] + " " + strsignal(signal));
            search_on_terminal run(args);
            ASSERT_TRUE(run.read_until("\x1b[K", seconds(600))) << visible(run.screen());
            if (signal == SIGINT)
                run.type("\x03");  // the terminal's interrupt character, as a user types it
            else
                run.send(signal);
            EXPECT_EQ(run.finish(seconds(30)), 128 + signal);
            EXPECT_EQ(run.out(), "");
            progress_lines(run.screen());
        }
}
TEST(SearchTerminal, AResumedRunCountsTheShareDoneBefore)
{
    // From the ciphertext alone over 26 units of equal size, on one thread: stopped after a
    // few units (by the time one unit takes alone), then resumed, whose first line shows at
    // least the units saved as done.
    scratch_dir dir;
    auto start = steady::now();
    program_result one =
        run_program({{"zelvok-search", "--quiet", "--reflector=b", "--greek=Beta",
                      "--rotors=II IV I", "--rings=1 1 1 22", "--windows=VJ??", "--jobs=1"},
                     uboat_cipher,
                     "",
                     "",
                     dir.path()},
                    ZELVOK_SEARCH_BIN);
    ASSERT_EQ(one.status, 0) << one.err;
    auto unit = std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start);
    const std::vector<std::string> args = {"--reflector=b",
                                           "--greek=Beta",
                                           "--rotors=II IV I",
                                           "--rings=1 1 1 22",
                                           "--windows=?J??",
                                           "--jobs=1",
                                           "--state=" + dir.file("state")};
    // A machine busy with other work may do none in that time: then again, waiting longer.
    int units = 0;
    for (auto wait = 4 * unit + std::chrono::milliseconds(500); units == 0 && wait < seconds(60);
         wait *= 2) {
        std::remove(dir.file("state").c_str());
        {
            search_on_terminal first(args);
            first.read_until("not shown", std::chrono::duration_cast<seconds>(wait) + seconds(1));
            first.type("\x03");
            ASSERT_EQ(first.finish(seconds(30)), 130);
        }
        std::string saved = read_file(dir.file("state"));
        std::size_t at = saved.find("\nnext ");
        ASSERT_NE(at, std::string::npos) << saved;
        units = std::atoi(saved.c_str() + at + 6);
    }
    ASSERT_GT(units, 0) << "no unit done in a minute";
    search_on_terminal resumed(args);
    ASSERT_TRUE(resumed.read_until("\x1b[K", seconds(60))) << visible(resumed.screen());
    resumed.type("\x03");
    EXPECT_EQ(resumed.finish(seconds(30)), 130);
    std::vector<double> shares = progress_lines(resumed.screen());
    ASSERT_FALSE(shares.empty());
    EXPECT_GE(shares.front(), 100.0 * units / 26 - 0.05) << units << " units of 26 done before";
}
}  // namespace
}  // namespace zelvok::testing_support
