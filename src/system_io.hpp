#pragma once

#include <cstddef>
#include <sys/types.h>

// Reads at most `size` bytes from `fd`, repeating interrupted calls.
// Returns the count read, 0 at end of input, or -1 with errno set on any other error.
ssize_t read_retrying(int fd, void* buffer, std::size_t size) noexcept;

// Writes all `size` bytes to `fd`, finishing partial writes and repeating interrupted ones.
// Returns kNoError once everything is written, else the failing call's errno value, or
// kWriteZero when write accepted nothing.
int write_fully(int fd, const void* data, std::size_t size) noexcept;
