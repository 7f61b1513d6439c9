#include "descriptors.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/time.h>
#include <unistd.h>

void Fd::reset(int fd) {
    if (fd_ >= 0) {
        ::close(fd_);
    }
    fd_ = fd;
}

Pipe make_pipe(int flags) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | flags) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
    }
    return {Fd(ends[0]), Fd(ends[1])};
}

Fd make_empty_file() {
    const int fd = ::memfd_create("test", MFD_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "memfd_create: " << std::strerror(errno);
    }
    return Fd(fd);
}

Fd make_file(std::string_view content) {
    Fd file = make_empty_file();
    write_all(file.get(), content);
    ::lseek(file.get(), 0, SEEK_SET);
    return file;
}

ssize_t read_patiently(int fd, void* buffer, std::size_t size, std::string_view waiting_for) {
    pollfd ready = {fd, POLLIN, 0};
    int polled = 0;
    do {
        polled = ::poll(&ready, 1, kPatienceMilliseconds);
    } while (polled < 0 && errno == EINTR);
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

void read_until(int fd, std::string_view wanted, std::string& seen) {
    const std::string waiting_for = ::testing::PrintToString(std::string(wanted));
    while (seen.find(wanted) == std::string::npos) {
        char chunk[4096];
        const ssize_t count = read_patiently(fd, chunk, sizeof chunk, waiting_for);
        if (count <= 0) {
            ADD_FAILURE() << "input ended before " << waiting_for << "; it was "
                          << ::testing::PrintToString(seen);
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
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void set_nonblocking(int fd, bool on) {
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

std::string file_content(int fd) {
    ::lseek(fd, 0, SEEK_SET);
    return read_to_end(fd);
}

AlarmOnce::AlarmOnce(void (*handler)(int), long microseconds) {
    struct sigaction action = {};
    action.sa_handler = handler; // without SA_RESTART, so that a blocked call fails with EINTR
    if (::sigaction(SIGALRM, &action, &previous_) != 0) {
        ADD_FAILURE() << "sigaction: " << std::strerror(errno);
    }
    const itimerval once = {{0, 0}, {microseconds / 1000000, microseconds % 1000000}};
    if (::setitimer(ITIMER_REAL, &once, nullptr) != 0) {
        ADD_FAILURE() << "setitimer: " << std::strerror(errno);
    }
}

AlarmOnce::~AlarmOnce() { ::sigaction(SIGALRM, &previous_, nullptr); }
