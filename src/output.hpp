#pragma once

#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <string_view>

// A descriptor written through a small buffer that is passed on at every line end, so that
// nothing a caller ended with a line end is held back.
class Output {
  public:
    static constexpr std::size_t kBufferSize = 1024;

    constexpr explicit Output(int fd) noexcept : fd_(fd) {}

    // Hands the pieces to the buffer in order, under one lock. Before a piece counts as
    // written, everything up to its last line end has been passed to the descriptor; the rest
    // waits in the buffer, and a piece larger than the buffer goes straight through.
    // Returns kNoError, or the error of the write that failed; text for a descriptor that is
    // not open is dropped without an error.
    int write(std::initializer_list<std::string_view> pieces);

  private:
    int put(std::string_view piece) noexcept;
    int hold(std::string_view text) noexcept;
    int pass(const char* data, std::size_t size) const noexcept;
    int flush() noexcept;

    int fd_;
    std::mutex mutex_;
    std::size_t used_ = 0;
    char buffer_[kBufferSize] = {};
};

// The process's standard output, made on first use.
Output& standard_output() noexcept;
