#pragma once

#include "line_buffer.hpp"
#include "lock.hpp"

#include <cstddef>

enum class ReadStatus { line, end_of_input, failed };

struct ReadResult {
    ReadStatus status;
    int error; // why the read failed; kNoError otherwise
};

// A descriptor read through a read-ahead buffer. A read of the descriptor is made only when the
// buffer is empty, and asks for at most kReadAheadSize bytes; bytes beyond the current line
// stay in the buffer for the lines that follow.
class Input {
  public:
    static constexpr std::size_t kReadAheadSize = 8192;

    constexpr explicit Input(int fd) noexcept : fd_(fd) {}

    // Appends the next line, its line end included, to `line` and checks that it is UTF-8.
    // A last line without a line end is delivered as it is. End of input is reported only
    // when nothing was taken; a descriptor that is not open counts as end of input.
    // The check runs on each refill as it arrives, so an invalid byte fails the read at once,
    // before the line end has arrived; the rest of that line is left unread.
    // On failure the line is left as it was before the call.
    ReadResult read_line(LineBuffer& line);

  private:
    // How far one step of a read got.
    enum class Taken { part, line_end, end_of_input };
    struct Step {
        int error;
        Taken taken;
    };

    // Takes bytes up to the next line end from the read-ahead buffer, refilling it when empty.
    Step take(LineBuffer& line) noexcept;
    // Refills the empty read-ahead buffer: kNoError, or the error of the read that failed.
    int refill() noexcept;

    int fd_;
    Lock lock_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    unsigned char buffer_[kReadAheadSize] = {};
};

// The process's standard input, made on first use.
Input& standard_input() noexcept;
