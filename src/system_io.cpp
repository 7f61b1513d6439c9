#include "system_io.hpp"

#include "error.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/uio.h>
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

int write_parts_fully(int fd, std::span<iovec> parts) noexcept {
    iovec* next = parts.data();
    std::size_t count = parts.size();
    std::size_t written = 0;
    for (;;) {
        // Step over what went out, empty parts included, then into the middle of a part.
        while (count > 0 && written >= next->iov_len) {
            written -= next->iov_len;
            ++next;
            --count;
        }
        if (count == 0) {
            return kNoError;
        }
        next->iov_base = static_cast<char*>(next->iov_base) + written;
        next->iov_len -= written;
        // Past IOV_MAX parts writev would refuse the call; the rest go in the next.
        const ssize_t result =
            ::writev(fd, next, static_cast<int>(std::min<std::size_t>(count, IOV_MAX)));
        if (result > 0) [[likely]] {
            written = static_cast<std::size_t>(result);
        } else if (result == 0) {
            return kWriteZero;
        } else if (errno != EINTR) {
            return classify(fd, errno);
        } else {
            written = 0;
        }
    }
}
