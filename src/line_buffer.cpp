#include "line_buffer.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kFirstCapacity = 256;
// The C library refuses any block larger than this at once, so no request goes beyond it.
constexpr std::size_t kLargestBlock = PTRDIFF_MAX;

// The capacity to ask for first: twice the current one, or the need if that is more, and never
// beyond the largest block.
std::size_t doubled(std::size_t capacity, std::size_t minimum) noexcept {
    std::size_t wanted = capacity < kFirstCapacity ? kFirstCapacity : capacity;
    while (wanted < minimum && wanted <= kLargestBlock / 2) {
        wanted *= 2;
    }
    if (wanted < minimum || wanted > kLargestBlock) {
        wanted = kLargestBlock;
    }
    return wanted;
}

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
    if (extra > kLargestBlock - size_) {
        return false;
    }
    const std::size_t minimum = size_ + extra;
    // A refused block is not the end while a smaller one could hold the line: each refusal
    // halves the headroom asked for above the need, so growth stays geometric near the limit
    // and only a refusal of the need itself means memory has run out. realloc moves large
    // blocks by remapping their pages, so a huge line is never copied whole.
    std::size_t capacity = doubled(capacity_, minimum);
    for (;;) {
        void* grown = std::realloc(data_, capacity);
        if (grown != nullptr) {
            data_ = static_cast<unsigned char*>(grown);
            capacity_ = capacity;
            return true;
        }
        if (capacity == minimum) {
            return false;
        }
        capacity = minimum + (capacity - minimum) / 2;
    }
}
