#pragma once

#include "source_place.hpp"

#include <string_view>

// The exit status of every failure.
inline constexpr int kFailureStatus = 101;

// Records the name that failure reports give the running thread. The record is the program's
// own: the operating system's name for the thread is left alone, so tools still show the
// program's name.
void name_thread(const char* name) noexcept;

// Writes the one-line failure report, naming the thread, the message and `where`, to standard
// error and ends the process with kFailureStatus.
[[noreturn]] void fail(std::string_view message,
                       SourcePlace where = SourcePlace::current()) noexcept;

// As above, with the message formed as `context`, ": " and the description of `error`.
[[noreturn]] void fail(std::string_view context, int error,
                       SourcePlace where = SourcePlace::current()) noexcept;
