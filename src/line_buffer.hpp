#pragma once

#include "short_bytes.hpp"

#include <cstddef>
#include <string_view>

// The text of one turn's line. It is empty at the start of every turn; between turns it keeps a
// small storage so that ordinary lines cost no allocation, and gives back anything larger.
class LineBuffer {
  public:
    // Storage up to this size is kept from one turn to the next.
    static constexpr std::size_t kKeptCapacity = std::size_t{64} * 1024;

    constexpr LineBuffer() noexcept = default;
    LineBuffer(const LineBuffer&) = delete;
    LineBuffer& operator=(const LineBuffer&) = delete;
    ~LineBuffer();

    // Appends the bytes; returns false, leaving the text as it was, when no block of memory
    // that holds the text and them can be had.
    bool append(const unsigned char* bytes, std::size_t size) noexcept {
        if (size > capacity_ - size_) {
            return append_growing(bytes, size);
        }
        short_bytes::copy(data_ + size_, bytes, size);
        size_ += size;
        return true;
    }
    void truncate(std::size_t size) noexcept { size_ = size; }
    // Empties the text for the next turn and releases storage above kKeptCapacity.
    void end_turn() noexcept;

    [[nodiscard]] const unsigned char* data() const noexcept { return data_; }
    [[nodiscard]] std::size_t size() const noexcept { return size_; }
    [[nodiscard]] std::size_t capacity() const noexcept { return capacity_; }
    [[nodiscard]] std::string_view text() const noexcept {
        return {reinterpret_cast<const char*>(data_), size_};
    }

  private:
    bool append_growing(const unsigned char* bytes, std::size_t size) noexcept;
    // Raises the capacity to hold `extra` more bytes; false when no block that large can be had.
    bool grow(std::size_t extra) noexcept;

    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
