#pragma once

#include "error.hpp"
#include "lock.hpp"
#include "short_bytes.hpp"

#include <cstddef>
#include <mutex>
#include <string_view>

// A descriptor written through a small buffer that is passed on at every line end, so that
// nothing a caller ended with a line end is held back. The common case, a piece that fits, is
// inline here; everything else is out of line.
class Output {
  public:
    static constexpr std::size_t kBufferSize = 1024;

    constexpr explicit Output(int fd) noexcept : fd_(fd) {}

    // Hands the pieces to the buffer in order, under one lock. Before a piece counts as
    // written, everything up to its last line end has been passed to the descriptor and the
    // rest waits in the buffer. A piece that does not fit passes the buffer first; a piece
    // larger than the buffer then goes straight through, whole.
    // Returns kNoError, or the error of the write that failed; text for a descriptor that is
    // not open is dropped without an error.
    // The pieces are a template pack so that each is put with its size known where it is
    // written: a fixed text then costs a few moves.
    template <typename... Pieces>
    int write(const Pieces&... pieces) noexcept {
        const std::lock_guard guard(lock_);
        int error = kNoError;
        static_cast<void>((((error = put(std::string_view(pieces))) == kNoError) && ...));
        return error;
    }

  private:
    int put(std::string_view piece) noexcept {
        if (piece.size() > kBufferSize - used_) [[unlikely]] {
            return put_large(piece);
        }
        if (piece.empty()) {
            return kNoError;
        }
        char* const start = buffer_ + used_;
        short_bytes::copy(start, piece.data(), piece.size());
        used_ += piece.size();
        if (piece.back() == '\n') {
            return flush_through(used_);
        }
        // Searching the piece rather than its copy lets the compiler settle fixed texts.
        if (!short_bytes::contains(reinterpret_cast<const unsigned char*>(piece.data()),
                                   piece.size(), '\n')) {
            return kNoError;
        }
        return pass_line_ends(start, piece.size());
    }

    int put_large(std::string_view piece) noexcept;
    // Passes the buffer up to the last line end among the `size` bytes just put at `start`.
    int pass_line_ends(const char* start, std::size_t size) noexcept;
    // Passes the first `end` bytes of the buffer and keeps the rest.
    [[gnu::always_inline]] int flush_through(std::size_t end) noexcept {
        if (end == used_) [[likely]] {
            used_ = 0;
            return pass(buffer_, end);
        }
        return flush_part(end);
    }
    int flush_part(std::size_t end) noexcept;
    int pass(const char* data, std::size_t size) const noexcept;

    int fd_;
    Lock lock_;
    std::size_t used_ = 0;
    char buffer_[kBufferSize] = {};
};

// The process's standard output, made on first use.
Output& standard_output() noexcept;
