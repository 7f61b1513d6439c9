#include "system_io.hpp"

#include "error.hpp"

#include <cerrno>
#include <unistd.h>

ssize_t read_retrying(int fd, void* buffer, std::size_t size) noexcept {
    for (;;) {
        const ssize_t count = ::read(fd, buffer, size);
        if (count >= 0 || errno != EINTR) {
            return count;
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
            return errno;
        }
    }
    return kNoError;
}
