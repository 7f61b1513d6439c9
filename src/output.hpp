#pragma once

#include "error.hpp"
#include "lock.hpp"
#include "short_bytes.hpp"
#include "system_io.hpp"

#include <cstddef>
#include <mutex>
#include <span>
#include <string_view>

// A descriptor written through a small buffer that is passed on at every line end, so that
// nothing a caller ended with a line end is held back. The common case, a piece that fits, is
// inline here; everything else is out of line.
class Output {
  public:
    static constexpr std::size_t kBufferSize = 1024;

    constexpr explicit Output(int fd) noexcept : fd_(fd) {}

    // Hands the pieces of one step to the buffer in order, under one lock. Before a piece counts
    // as written, everything up to its last line end has been passed to the descriptor and the
    // rest waits in the buffer. A piece that does not fit beside what the buffer holds goes out
    // with it in one system call: up to the piece's last line end, or, where that would leave
    // more than the buffer holds or the piece has no line end, with the following pieces up to
    // the first line end among them. So every call ends at a line end, where the step has one.
    // Returns kNoError, or the error of the write that failed; text for a descriptor that is
    // not open is dropped without an error.
    // The pieces are a template pack so that each is put with its size known where it is
    // written: a fixed text then costs a few moves.
    template <typename... Pieces>
    int write(const Pieces&... pieces) noexcept {
        static_assert(sizeof...(Pieces) > 0 && sizeof...(Pieces) < kMostParts);
        const std::lock_guard guard(lock_);
        const std::string_view step[] = {std::string_view(pieces)...};
        if ((piece_size(pieces) + ...) > kBufferSize - used_) [[unlikely]] {
            return put_overflowing(step);
        }
        int error = kNoError;
        static_cast<void>((((error = put(std::string_view(pieces))) == kNoError) && ...));
        return error;
    }

  private:
    // The buffer and every piece of a step: the most parts one system call sends.
    static constexpr std::size_t kMostParts = 8;

    template <typename Piece>
    static std::size_t piece_size(const Piece& piece) noexcept {
        return std::string_view(piece).size();
    }

    // The fast path, for a step that fits beside what the buffer holds: each piece is copied in,
    // and the buffer is sent when the piece ends in a line end, as every step of a turn does. A
    // piece that holds a line end before its last byte leaves the fast path: that never happens
    // in a turn of ordinary lines, and would cost the turn code it does not need.
    int put(std::string_view piece) noexcept {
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

    // Puts a step that does not fit beside what the buffer holds, piece by piece.
    int put_overflowing(std::span<const std::string_view> step) noexcept;
    // Sends the buffer with `piece`, which does not fit beside it, and as much of the pieces
    // `following` it as the call needs to end at a line end. Leaves in `piece` what is still to
    // be put and in `following` the pieces after it.
    int send_overflowing(std::string_view& piece,
                         std::span<const std::string_view>& following) noexcept;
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
