#pragma once

#include <cstddef>
#include <span>
#include <sys/uio.h>

// The system calls that move a turn's bytes, and nothing else: each reports what happened and
// leaves it to the caller to decide what that means. A descriptor that the process does not
// have open is reported as kNotOpen, apart from an open one used in the wrong mode.

// Reads at most `size` bytes from `fd`, repeating interrupted calls.
// Returns kNoError with `count` set (0 at end of input); on error `count` is 0 and the result is
// kNotOpen when `fd` is not open, else the failing call's errno value.
int read_retrying(int fd, void* buffer, std::size_t size, std::size_t& count) noexcept;

// Writes all `size` bytes to `fd`, finishing partial writes and repeating interrupted ones.
// Returns kNoError once everything is written; on error kNotOpen when `fd` is not open,
// kWriteZero when write accepted nothing, else the failing call's errno value.
int write_fully(int fd, const void* data, std::size_t size) noexcept;

// Writes all the parts to `fd`, in order, in as few calls as the system allows: one writev, and
// more only where it takes part. The parts are used up as the bytes go out. Returns as
// write_fully does.
int write_parts_fully(int fd, std::span<iovec> parts) noexcept;
