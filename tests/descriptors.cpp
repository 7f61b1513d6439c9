/*
 * Wraps the system calls the tests build on, and splits failures in two: a setup call that fails
 * aborts the process through checked, while a stream that misbehaves records a test failure and
 * lets the caller go on. Descriptors made here come back owned by an Fd, so they close with their
 * scope. read_until and read_to_end take each chunk through read_patiently, which polls before it
 * reads. read_packets, and read_available on top of it, read without polling, so they need a
 * non-blocking descriptor to stop short of the end of input.
 */
#include "descriptors.hpp"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <thread>
#include <unistd.h>

int checked(int result, const char* call) {
    if (result < 0) {
        const int error = errno;
        std::fprintf(stderr, "%s failed: %s; the test stops here\n", call, std::strerror(error));
        std::abort();
    }
    return result;
}

// A negative fd_ means that nothing is owned, so a moved-from Fd closes nothing. Move assignment
// empties the other side before it calls this, so even a self-move keeps its descriptor.
void Fd::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

Pipe make_pipe(int flags) {
    int ends[2];
    checked(::pipe2(ends, O_CLOEXEC | flags), "pipe2");
    return {Fd(ends[0]), Fd(ends[1])};
}

Fd make_empty_file() { return Fd(checked(::memfd_create("test", MFD_CLOEXEC), "memfd_create")); }

Fd make_file(std::string_view content) {
    Fd file = make_empty_file();
    write_all(file.get(), content);
    // Writing left the offset at the end, where a first read would find nothing.
    checked(static_cast<int>(::lseek(file.get(), 0, SEEK_SET)), "lseek");
    return file;
}

ssize_t read_patiently(int fd, void* buffer, std::size_t size, std::string_view waiting_for) {
    pollfd ready = {fd, POLLIN, 0};
    int polled = 0;
    do {
        polled = ::poll(&ready, 1, kPatienceMilliseconds);
    } while (polled < 0 && errno == EINTR);
    // A hang-up or an error also makes poll return 1, so the end of input gets past this check and
    // shows as a read of 0 bytes.
    if (polled != 1) {
        ADD_FAILURE() << "nothing to read after " << kPatienceMilliseconds / 1000
                      << " s while waiting for " << waiting_for;
        return -1;
    }
    ssize_t count = 0;
    do {
        count = ::read(fd, buffer, size);
    } while (count < 0 && errno == EINTR);
    return count;
}

void read_until(int fd, std::string_view expected, std::string& seen) {
    const auto show = [&] {
        return "expected " + ::testing::PrintToString(std::string(expected)) + "\n     got " +
               ::testing::PrintToString(seen);
    };
    // The checks come before the read, so text already in seen can complete the match without
    // touching fd.
    for (;;) {
        // Also unequal when more has arrived than was expected.
        if (expected.compare(0, seen.size(), seen) != 0) {
            ADD_FAILURE() << "the output departs from what was expected:\n" << show();
            return;
        }
        if (seen.size() == expected.size()) {
            return;
        }
        char chunk[4096];
        const ssize_t count = read_patiently(fd, chunk, sizeof chunk, show());
        if (count <= 0) {
            ADD_FAILURE() << "the output ended early:\n" << show();
            return;
        }
        seen.append(chunk, static_cast<std::size_t>(count));
    }
}

std::string read_to_end(int fd) {
    std::string all;
    char chunk[65536];
    for (;;) {
        const ssize_t count = read_patiently(fd, chunk, sizeof chunk, "the end of input");
        // End of input, a read error and lost patience all end the loop, and what came before is
        // returned; only lost patience has recorded a failure by then.
        if (count <= 0) {
            return all;
        }
        all.append(chunk, static_cast<std::size_t>(count));
    }
}

std::string read_available(int fd) {
    std::string all;
    for (const std::string& read : read_packets(fd)) {
        all += read;
    }
    return all;
}

std::vector<std::string> read_packets(int fd) {
    std::vector<std::string> packets;
    char packet[65536];
    for (;;) {
        const ssize_t count = ::read(fd, packet, sizeof packet);
        // On a non-blocking descriptor an empty pipe gives -1 with EAGAIN, which ends the list
        // just as the end of input does.
        if (count <= 0) {
            return packets;
        }
        packets.emplace_back(packet, static_cast<std::size_t>(count));
    }
}

void write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            ADD_FAILURE() << "write: " << std::strerror(errno);
            return;
        }
        // A short write drops only the bytes that went out, so the next round goes on from the
        // first unsent one.
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

bool wait_patiently_until(const std::function<bool()>& is_done) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMilliseconds);
    while (!is_done()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void wait_until_drained(int fd) {
    // Declared outside the lambda so that the failure message can give the last count.
    int held = 0;
    const bool drained = wait_patiently_until([&] {
        checked(::ioctl(fd, FIONREAD, &held), "ioctl FIONREAD");
        return held == 0;
    });
    if (!drained) {
        ADD_FAILURE() << "the reader left " << held << " bytes in the pipe for "
                      << kPatienceMilliseconds / 1000 << " s";
    }
}

TemporaryFolder::TemporaryFolder() {
    const char* shared = std::getenv("TMPDIR");
    std::string name = std::string(shared != nullptr && *shared != '\0' ? shared : "/tmp") +
                       "/varnelo-test-XXXXXX";
    // mkdtemp fills in the X's in the string itself, so name holds the real path afterwards. It
    // returns a pointer, hence the -1 that makes checked report its errno.
    if (::mkdtemp(name.data()) == nullptr) {
        checked(-1, "mkdtemp");
    }
    path_ = name;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    // remove_all removes links themselves, never what they name.
    std::filesystem::remove_all(path_, ignored);
}

void set_nonblocking(int fd, bool on) {
    // The current flags are read first so that the others, such as O_DIRECT, survive the change.
    const int flags = checked(::fcntl(fd, F_GETFL), "fcntl F_GETFL");
    checked(::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK), "fcntl F_SETFL");
}

std::string file_content(int fd) {
    checked(static_cast<int>(::lseek(fd, 0, SEEK_SET)), "lseek");
    return read_to_end(fd);
}

AlarmOnce::AlarmOnce(void (*handler)(int), long microseconds) {
    struct sigaction action = {};
    action.sa_handler = handler; // without SA_RESTART, so that a blocked call fails with EINTR
    // The handler must be in place before the timer starts, since an unhandled SIGALRM ends the
    // process.
    checked(::sigaction(SIGALRM, &action, &previous_), "sigaction");
    // The zero interval keeps the timer from repeating. The delay is split because the
    // microseconds field must stay below a million: 1500000 becomes 1 s and 500000 µs.
    const itimerval once = {{0, 0}, {microseconds / 1000000, microseconds % 1000000}};
    checked(::setitimer(ITIMER_REAL, &once, nullptr), "setitimer");
}

AlarmOnce::~AlarmOnce() { ::sigaction(SIGALRM, &previous_, nullptr); }
