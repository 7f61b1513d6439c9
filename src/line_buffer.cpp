#include "line_buffer.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kFirstCapacity = 256;

} // namespace

LineBuffer::~LineBuffer() { std::free(data_); }

void LineBuffer::end_turn() noexcept {
    size_ = 0;
    if (capacity_ > kKeptCapacity) {
        std::free(data_);
        data_ = nullptr;
        capacity_ = 0;
    }
}

bool LineBuffer::append_growing(const unsigned char* bytes, std::size_t size) noexcept {
    if (!grow(size)) {
        return false;
    }
    std::memcpy(data_ + size_, bytes, size);
    size_ += size;
    return true;
}

bool LineBuffer::grow(std::size_t extra) noexcept {
    if (extra > SIZE_MAX - size_) {
        return false;
    }
    const std::size_t minimum = size_ + extra;
    std::size_t capacity = capacity_ < kFirstCapacity ? kFirstCapacity : capacity_;
    while (capacity < minimum) {
        capacity = capacity > SIZE_MAX / 2 ? minimum : capacity * 2;
    }
    // realloc moves large blocks by remapping their pages, so a huge line is never copied whole.
    void* grown = std::realloc(data_, capacity);
    if (grown == nullptr) {
        return false;
    }
    data_ = static_cast<unsigned char*>(grown);
    capacity_ = capacity;
    return true;
}
