// zelvok on a real terminal: each prompt of the console, and each line of the filter, must be
// on the screen before the program waits for more input, so output held back in a buffer
// fails here.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>

namespace {
class terminal_session {
public:
    explicit terminal_session(const char* option = nullptr)
    {
        pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            execl(ZELVOK_BIN, "zelvok", option, static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~terminal_session()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0)
            close(fd_);
    }
    bool started() const { return pid_ > 0; }

    // Reads the screen until it ends with the text, or two seconds pass; returns what came.
    std::string wait_for(const std::string& ending)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        std::string seen;
        while (seen.size() < ending.size() ||
               seen.compare(seen.size() - ending.size(), ending.size(), ending) != 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p = {fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
                break;
            char buffer[512];
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                break;
            seen.append(buffer, static_cast<std::size_t>(n));
        }
        return seen;
    }

    void type(const std::string& keys)
    {
        ASSERT_EQ(write(fd_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    int exit_status()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    int fd_ = -1;
    pid_t pid_ = -1;
};

TEST(Terminal, EachPromptIsShownBeforeTheConsoleWaits)
{
    terminal_session session;
    ASSERT_TRUE(session.started());
    // The terminal echoes what is typed and ends lines with CR LF.
    std::string screen = session.wait_for("AAAA\r\n> ");
    EXPECT_NE(screen.find("zelvok " ZELVOK_VERSION), std::string::npos) << screen;
    session.type("in HELLO\n");
    EXPECT_EQ(session.wait_for(">>>> ILBDA\r\n> "), "in HELLO\r\n>>>> ILBDA\r\n> ");
    session.type("bases abcd\n");
    EXPECT_EQ(session.wait_for("ABCD\r\n> "),
              "bases abcd\r\nb Beta I II III 01 01 01 01 ABCD\r\n> ");
    session.type("quit\n");
    session.wait_for("quit\r\n");
    EXPECT_EQ(session.exit_status(), 0);
}
TEST(Terminal, FilterPassesEachLineOnAsItArrives)
{
    terminal_session session("-f");
    ASSERT_TRUE(session.started());
    session.type("AAAAA\n");
    EXPECT_EQ(session.wait_for("BDZGO\r\n"), "AAAAA\r\nBDZGO\r\n");
    session.type("hello\n");
    EXPECT_EQ(session.wait_for("jkgas\r\n"), "hello\r\njkgas\r\n");
    session.type("\x04");  // end of input
    EXPECT_EQ(session.exit_status(), 0);
}
}  // namespace
