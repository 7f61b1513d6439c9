#include "system_io.hpp"

#include "error.hpp"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// EBADF comes both from a descriptor that is not open and from an open one of the wrong mode
// (standard output opened read-only, say); only the first may be taken lightly. Asked only
// after a failure, so the common path pays nothing for it.
[[gnu::cold, gnu::noinline]] int classify(int fd, int error) noexcept {
    if (error == EBADF && ::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
        return kNotOpen;
    }
    return error;
}

} // namespace

int read_retrying(int fd, void* buffer, std::size_t size, std::size_t& count) noexcept {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0) [[likely]] {
            count = static_cast<std::size_t>(got);
            return kNoError;
        }
        if (errno != EINTR) {
            count = 0;
            return classify(fd, errno);
        }
    }
}

int write_fully(int fd, const void* data, std::size_t size) noexcept {
    const auto* next = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const ssize_t count = ::write(fd, next, size);
        if (count > 0) [[likely]] {
            next += count;
            size -= static_cast<std::size_t>(count);
        } else if (count == 0) {
            // Retrying would spin forever on a descriptor that takes nothing.
            return kWriteZero;
        } else if (errno != EINTR) {
            return classify(fd, errno);
        }
    }
    return kNoError;
}
