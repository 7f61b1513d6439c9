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
    // How far one step of a read got.
    enum class Taken { part, line_end, end_of_input };
    struct Step {
        int error;
        Taken taken;
    };

    // One read of at most kReadAheadSize bytes into `into`: kNoError with the count (0 at end
    // of input, or when the descriptor is not open), or the read's errno value.
    int read_some(unsigned char* into, std::size_t& count) noexcept;
    // Takes bytes up to the next line end from the read-ahead buffer, refilling it when empty.
    Step take_buffered(LineBuffer& line) noexcept;
    // Reads into the line itself, keeping what follows its end in the read-ahead buffer.
    Step take_direct(LineBuffer& line) noexcept;

    int fd_;
    Lock lock_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    unsigned char buffer_[kReadAheadSize] = {};
};

// The process's standard input, made on first use.
Input& standard_input() noexcept;
