#include "descriptors.hpp"
#include "error.hpp"
#include "system_io.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

int drained_pipe = -1;
volatile std::sig_atomic_t drains = 0;

void drain(int) {
    const int saved = errno; // the interrupted code must find errno as it left it
    drains = drains + 1;
    char sink[4096];
    while (::read(drained_pipe, sink, sizeof sink) > 0) {
    }
    errno = saved;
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

    int error = kNoError;
    {
        const AlarmOnce alarm(drain, 50000);
        error = write_fully(pipe.write.get(), "after\n", 6);
    }

    EXPECT_EQ(drains, 1);
    EXPECT_EQ(error, kNoError);
    EXPECT_EQ(read_available(pipe.read.get()), "after\n");
}

// EBADF covers a descriptor that is not open and one open in the wrong mode; only the first
// is reported as not open.
struct BadDescriptor {
    const char* name;
    int flags; // for open("/dev/null"), or -1 for a descriptor that was closed
    int read_error;
    int write_error;
};

const BadDescriptor kBadDescriptors[] = {
    {"closed", -1, kNotOpen, kNotOpen},
    {"write-only", O_WRONLY, EBADF, kNoError},
    {"read-only", O_RDONLY, kNoError, EBADF},
    {"path-only", O_PATH, EBADF, EBADF},
};

TEST(SystemIo, TellsADescriptorThatIsNotOpenFromOneOfTheWrongMode) {
    for (const BadDescriptor& bad : kBadDescriptors) {
        Fd fd(checked(::open("/dev/null", (bad.flags < 0 ? O_RDONLY : bad.flags) | O_CLOEXEC),
                      "open /dev/null"));
        const int number = fd.get();
        if (bad.flags < 0) {
            fd.reset();
        }
        char byte = 0;
        std::size_t count = 1;
        EXPECT_EQ(read_retrying(number, &byte, 1, count), bad.read_error) << bad.name;
        EXPECT_EQ(write_fully(number, "x", 1), bad.write_error) << bad.name;
    }
}

} // namespace
