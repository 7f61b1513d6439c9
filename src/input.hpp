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
    // What one call of take() appended to the line: a piece that the read-ahead ended before
    // any line end (the line goes on in the next refill), the rest of the line through its
    // line end, or nothing, because input ended or the refill failed.
    enum class Appended { piece, through_line_end, nothing };
    struct TakeResult {
        int error; // kNoError, or why the refill or the append failed
        Appended appended;
        const unsigned char* bytes; // what was appended, for the check; null with nothing
        std::size_t size;
    };

    // Takes bytes up to the next line end from the read-ahead buffer, refilling it when empty.
    TakeResult take(LineBuffer& line) noexcept;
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
