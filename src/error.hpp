#pragma once

// An error code is an errno value (positive) or one of the program's own conditions below
// (negative). Zero means no error.
inline constexpr int kNoError = 0;
inline constexpr int kInvalidUtf8 = -1;
inline constexpr int kOutOfMemory = -2;
inline constexpr int kWriteZero = -3;
// The descriptor is not open at all (EBADF for a descriptor the process lacks).
inline constexpr int kNotOpen = -4;

// Returns the text that a failure report shows for `code`.
const char* describe_error(int code) noexcept;
