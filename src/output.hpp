#pragma once

#include "error.hpp"
#include "lock.hpp"
#include "short_bytes.hpp"
#include "system_io.hpp"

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
    // rest waits in the buffer. A piece that does not fit beside what the buffer holds goes out
    // with it in one system call, up to the piece's last line end; a rest larger than the buffer
    // goes out in that call too.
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
    // The fast path: a piece that fits beside what the buffer holds is copied in, and the buffer
    // is sent when the piece ends in a line end, as every step of a turn does. A piece leaves the
    // fast path when it does not fit, or holds a line end before its last byte: neither happens
    // in a turn of ordinary lines, and both would cost the turn code it does not need.
    int put(std::string_view piece) noexcept {
        if (piece.size() > kBufferSize - used_) [[unlikely]] {
            return put_overflowing(piece);
        }
        if (piece.empty()) {
            return kNoError;
        }
        char* const start = buffer_ + used_;
        short_bytes::copy(start, piece.data(), piece.size());
        used_ += piece.size();
        if (piece.back() == '\n') {
            return send_buffer();
        }
        // Searching the piece rather than its copy lets the compiler settle fixed texts.
        if (!short_bytes::contains(reinterpret_cast<const unsigned char*>(piece.data()),
                                   piece.size(), '\n')) {
            return kNoError;
        }
        return send_through_last_line_end(start, piece.size());
    }

    // Puts a piece that does not fit beside what the buffer holds.
    int put_overflowing(std::string_view piece) noexcept;
    // Sends the buffer up to the last line end among the `size` bytes just put at `start`, which
    // hold one, and keeps the rest.
    int send_through_last_line_end(const char* start, std::size_t size) noexcept;
    [[gnu::always_inline]] int send_buffer() noexcept {
        const std::size_t size = used_;
        used_ = 0;
        return unless_not_open(write_fully(fd_, buffer_, size));
    }
    // A descriptor that is not open has nowhere to put the text; that is no failure.
    static int unless_not_open(int error) noexcept { return error == kNotOpen ? kNoError : error; }

    int fd_;
    Lock lock_;
    std::size_t used_ = 0;
    char buffer_[kBufferSize] = {};
};

// The process's standard output, made on first use.
Output& standard_output() noexcept;
