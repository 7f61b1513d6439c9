#pragma once

#include "line_buffer.hpp"
#include "lock.hpp"

#include <cstddef>

enum class ReadStatus { line, end_of_input, failed };

struct ReadResult {
    ReadStatus status;
    int error; // why the read failed; kNoError otherwise
};

// A descriptor read through a read-ahead buffer: bytes beyond the current line stay there for
// the reads that follow.
class Input {
  public:
    static constexpr std::size_t kReadAheadSize = 8192;

    constexpr explicit Input(int fd) noexcept : fd_(fd) {}

    // Appends the next line, its line end included, to `line` and checks that it is UTF-8.
    // A last line without a line end is delivered as it is. End of input is reported only
    // when nothing was taken; a closed descriptor counts as end of input. On failure the
    // line is left as it was before the call.
    ReadResult read_line(LineBuffer& line);

  private:
    // Returns kNoError, with begin_ == end_ at end of input, or the read's errno value.
    int refill() noexcept;

    int fd_;
    Lock lock_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    unsigned char buffer_[kReadAheadSize] = {};
};

// The process's standard input, made on first use.
Input& standard_input() noexcept;
