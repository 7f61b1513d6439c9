#include "descriptors.hpp"
#include "error.hpp"
#include "system_io.hpp"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

int drained_pipe = -1;
volatile std::sig_atomic_t drains = 0;

void drain(int) {
    drains = drains + 1;
    char sink[4096];
    while (::read(drained_pipe, sink, sizeof sink) > 0) {
    }
}

TEST(WriteFully, RepeatsAWriteThatASignalInterrupted) {
    Pipe pipe = make_pipe();
    // Fill the pipe, then block on it until the handler empties it.
    set_nonblocking(pipe.write.get(), true);
    const std::string chunk(4096, 'f');
    while (::write(pipe.write.get(), chunk.data(), chunk.size()) > 0) {
    }
    set_nonblocking(pipe.write.get(), false);
    set_nonblocking(pipe.read.get(), true);
    drained_pipe = pipe.read.get();

    struct sigaction action = {};
    action.sa_handler = drain; // without SA_RESTART
    struct sigaction previous = {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    const itimerval once = {{0, 0}, {0, 50000}};
    ASSERT_EQ(::setitimer(ITIMER_REAL, &once, nullptr), 0);
    const int error = write_fully(pipe.write.get(), "after\n", 6);
    ::sigaction(SIGALRM, &previous, nullptr);

    EXPECT_EQ(drains, 1);
    EXPECT_EQ(error, kNoError);
    EXPECT_EQ(read_available(pipe.read.get()), "after\n");
}

TEST(WriteFully, ReportsTheErrorOfAReadOnlyDescriptor) {
    const Fd read_only(::open("/dev/null", O_RDONLY | O_CLOEXEC));
    EXPECT_EQ(write_fully(read_only.get(), "x", 1), EBADF);
}

TEST(ReadRetrying, ReportsEndOfInputAndErrors) {
    char byte = 0;
    const Fd empty = make_file("");
    EXPECT_EQ(read_retrying(empty.get(), &byte, 1), 0);
    const Fd write_only(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    EXPECT_EQ(read_retrying(write_only.get(), &byte, 1), -1);
    EXPECT_EQ(errno, EBADF);
}

} // namespace
