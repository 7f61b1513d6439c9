// Lines as long as the program's memory allows: the line buffer takes any block that holds the
// line, not only the doubled one, and reports "out of memory" only when none can be had.
#include "child_process.hpp"
#include "descriptors.hpp"
#include "failure_report.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <string_view>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A line of `length` bytes of 'x' and its line end, fed from a thread of its own into the pipe
// whose write end it owns, so that the test never holds a copy of the line.
class LineFeeder {
  public:
    LineFeeder(Fd write_end, std::size_t length)
        : thread_([fd = std::move(write_end), length] {
              const std::string chunk(std::size_t{1} << 20, 'x');
              std::size_t left = length;
              while (left > 0) {
                  const std::size_t part = std::min(left, chunk.size());
                  const ssize_t count = ::write(fd.get(), chunk.data(), part);
                  if (count <= 0) {
                      return; // the program has gone; the test reports what it saw
                  }
                  left -= static_cast<std::size_t>(count);
              }
              write_all(fd.get(), "\n");
          }) {}
    LineFeeder(const LineFeeder&) = delete;
    LineFeeder& operator=(const LineFeeder&) = delete;
    ~LineFeeder() { thread_.join(); }

  private:
    std::thread thread_;
};

// Reads `fd` to its end and checks, as the bytes stream past, that they are `head`, then
// `length` bytes of 'x', then `tail`: a line of any length is compared without a copy of it.
void expect_stream(int fd, std::string_view head, std::size_t length, std::string_view tail) {
    const std::size_t total = head.size() + length + tail.size();
    auto expected_at = [&](std::size_t at) {
        if (at < head.size()) {
            return head[at];
        }
        at -= head.size();
        return at < length ? 'x' : tail[at - length];
    };
    std::string chunk(std::size_t{1} << 20, '\0');
    std::size_t at = 0;
    for (;;) {
        const ssize_t count = read_patiently(fd, chunk.data(), chunk.size(), "the echo");
        if (count <= 0) {
            break;
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i, ++at) {
            if (at >= total || chunk[i] != expected_at(at)) {
                FAIL() << "byte " << at << " of the output is "
                       << ::testing::PrintToString(chunk[i]) << ", expected "
                       << (at >= total ? std::string("nothing more")
                                       : ::testing::PrintToString(expected_at(at)));
            }
        }
    }
    EXPECT_EQ(at, total) << "the output ended early";
}

// Runs the program on one line of `length` bytes of 'x' and checks that it echoes the line
// exactly and ends quietly at the end of input.
void expect_line_echoed(std::size_t length, const std::function<void()>& in_child = {}) {
    Pipe in = make_pipe();
    Child child({.stdin_fd = in.read.get(), .in_child = in_child});
    in.read.reset();
    {
        const LineFeeder feeder(std::move(in.write), length);
        expect_stream(child.out(), prompt(1) + std::string(kEchoText), length, "\n\n" + prompt(2));
    }
    const Outcome outcome = child.finish();
    EXPECT_EQ(outcome.err, "");
    EXPECT_TRUE(outcome.exited_with(0)) << outcome.status;
}

// Under an address-space limit of 64 MiB, a line of 40 MiB fits, but the 64 MiB block that
// doubling its 32 MiB would ask for does not.
TEST(LongLines, FitInWhateverBlockHoldsThemWhenTheDoubledOneIsRefused) {
    if (kNoAddressSpaceLimit != nullptr) {
        GTEST_SKIP() << kNoAddressSpaceLimit;
    }
    expect_line_echoed(std::size_t{40} << 20, [] {
        const rlimit limit = {64 << 20, 64 << 20};
        checked(::setrlimit(RLIMIT_AS, &limit), "setrlimit");
    });
}

// The tests that follow take a GiB or more of the machine's memory, and run where the program's
// address space, not the machine, is what runs out: on a 32-bit processor.
#if __SIZEOF_POINTER__ == 4

const std::string kOutOfMemory = "Failed to read line: out of memory";

// Tests that take a GiB or more hold this while they run, so that no two run at once on the
// machine, within one suite or across suites run side by side. An abstract socket name is a
// lock that lives in no folder, and the kernel drops it when its holder ends, however it ends.
Fd hold_large_memory_lock() {
    constexpr std::string_view kName = "varnelo-tests-large-memory";
    constexpr auto kLockPatience = std::chrono::minutes(10);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, kName.data(), kName.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + kName.size());
    Fd lock(checked(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0), "socket"));
    const auto deadline = std::chrono::steady_clock::now() + kLockPatience;
    while (::bind(lock.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        if (errno != EADDRINUSE) {
            checked(-1, "bind");
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ADD_FAILURE() << "another test held the large-memory lock for 10 minutes";
            return Fd();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return lock;
}

// A 32-bit program has at most 2 GiB for one block: a line of 1.5 GiB is echoed exactly, where
// doubling the buffer from 1 GiB to 2 GiB would ask for more than the C library ever gives.
TEST(LargeMemory, EchoesALineOfOneAndAHalfGibibytesOnA32BitProcessor) {
#ifdef VARNELO_EMULATOR
    GTEST_SKIP() << "the emulator would take minutes; i386 runs it natively";
#endif
    const Fd lock = hold_large_memory_lock();
    expect_line_echoed(std::size_t{3} << 29);
}

// With no limit set, a 32-bit program's endless line fills the largest block it can have, up
// to 2 GiB of the host's memory, and then fails cleanly, once.
TEST(LargeMemory, EndsAnEndlessLineInOneOutOfMemoryReportOnA32BitProcessor) {
    const Fd lock = hold_large_memory_lock();
    const Fd zeros(checked(::open("/dev/zero", O_RDONLY | O_CLOEXEC), "/dev/zero"));
    const Outcome outcome = run_program({.stdin_fd = zeros.get()});
    EXPECT_EQ(outcome.out, prompt(1));
    expect_report(outcome.err, kOutOfMemory);
    EXPECT_TRUE(outcome.exited_with(101)) << outcome.status;
}

#endif

} // namespace
