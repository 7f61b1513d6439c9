#include "child_process.hpp"

#include <csignal>
#include <gtest/gtest.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The program on a pseudo-terminal of its own, as a user at a terminal would start it.
class OnTerminal : public ::testing::Test {
  protected:
    void SetUp() override {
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
