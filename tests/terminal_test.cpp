#include "child_process.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Why no pseudo-terminal can be had here at all, or "" where one can: a build chroot may have
// no /dev/ptmx, or no devpts mounted behind it (no such device). Any other failure, and a
// terminal that opens but misbehaves, is left for the test to fail on.
std::string why_no_terminal() {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) {
        const int error = errno;
        return error == ENOENT || error == ENODEV
                   ? std::string("no pseudo-terminal can be had: /dev/ptmx: ") +
                         std::strerror(error)
                   : "";
    }
    std::string why;
    const char* name =
        ::grantpt(master) == 0 && ::unlockpt(master) == 0 ? ::ptsname(master) : nullptr;
    if (name != nullptr) {
        const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave >= 0) {
            ::close(slave);
        } else if (errno == ENOENT || errno == ENODEV) {
            why =
                std::string("no pseudo-terminal can be had: ") + name + ": " + std::strerror(errno);
        }
    }
    ::close(master);
    return why;
}

// The program on a pseudo-terminal of its own, as a user at a terminal would start it.
class OnTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const std::string why = why_no_terminal(); !why.empty()) {
            GTEST_SKIP() << why;
        }
        child_ = checked(::forkpty(&terminal_, nullptr, nullptr, nullptr), "forkpty");
        if (child_ == 0) {
            termios modes = {};
            ::tcgetattr(STDIN_FILENO, &modes);
            modes.c_lflag |= ICANON | ECHO | ISIG;
            modes.c_oflag |= OPOST | ONLCR;
            modes.c_cc[VINTR] = 0x03;
            modes.c_cc[VEOF] = 0x04;
            ::tcsetattr(STDIN_FILENO, TCSANOW, &modes);
            exec_program(VARNELO_BINARY);
        }
    }

    void TearDown() override {
        if (child_ > 0 && !reaped_) {
            ::kill(child_, SIGKILL);
            ::waitpid(child_, nullptr, 0);
        }
        if (terminal_ >= 0) {
            ::close(terminal_);
        }
    }

    // Reads what the terminal shows until it shows all of `expected`, from its first byte.
    void read_until(const std::string& expected) { ::read_until(terminal_, expected, screen_); }

    void type(const std::string& keys) const {
        ASSERT_EQ(::write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
    }

    int wait_for_end() {
        reaped_ = true;
        return wait_patiently(child_);
    }

    int terminal_ = -1;
    pid_t child_ = -1;
    bool reaped_ = false;
    std::string screen_;
};

TEST_F(OnTerminal, PromptsEchoesAndEndsByTheInterruptKey) {
    read_until(terminal_transcript(""));
    type("42\n");
    read_until(terminal_transcript("42\n"));
    type("\x03");
    const int status = wait_for_end();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
}

TEST_F(OnTerminal, EndsWithSuccessOnTheEndOfInputKeyAtTheStartOfALine) {
    read_until(terminal_transcript(""));
    type("\x04");
    const int status = wait_for_end();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
