#include "utf8_stream.hpp"

#include <cstring>

namespace {

constexpr std::size_t kLongestCharacter = Utf8Stream::kLongestCharacter;

// Returns how many leading bytes can be judged without the bytes still to come: everything
// before the last character start among the final four bytes. Text cut before a byte that is no
// continuation gets the same verdict in pieces as whole, since every character opens with one.
std::size_t checkable_prefix(const unsigned char* bytes, std::size_t size) noexcept {
    const std::size_t stop = size > kLongestCharacter ? size - kLongestCharacter : 0;
    for (std::size_t at = size; at > stop; --at) {
        if (!is_utf8_continuation(bytes[at - 1])) {
            return at - 1;
        }
    }
    // Four continuations in a row are invalid wherever they stand, so judge them now.
    return size >= kLongestCharacter ? size : 0;
}

} // namespace

bool Utf8Stream::add(const unsigned char* bytes, std::size_t size) noexcept {
    if (carried_size_ > 0) {
        const std::size_t taken = extend_carried(bytes, size);
        if (taken == size && carried_size_ < kLongestCharacter) {
            return true; // the character may go on in the next piece
        }
        const bool valid = is_valid_utf8_scalar(carried_, carried_size_);
        carried_size_ = 0;
        if (!valid) {
            return false;
        }
        bytes += taken;
        size -= taken;
    }
    const std::size_t whole = checkable_prefix(bytes, size);
    if (!is_valid_utf8(bytes, whole)) {
        return false;
    }
    carried_size_ = size - whole;
    std::memcpy(carried_, bytes + whole, carried_size_);
    return true;
}

bool Utf8Stream::finish_carried(const unsigned char* bytes, std::size_t size) noexcept {
    const std::size_t taken = extend_carried(bytes, size);
    const bool valid = is_valid_utf8_scalar(carried_, carried_size_);
    carried_size_ = 0;
    return valid && is_valid_utf8(bytes + taken, size - taken);
}

std::size_t Utf8Stream::extend_carried(const unsigned char* bytes, std::size_t size) noexcept {
    std::size_t taken = 0;
    while (taken < size && carried_size_ < kLongestCharacter &&
           is_utf8_continuation(bytes[taken])) {
        carried_[carried_size_++] = bytes[taken++];
    }
    return taken;
}
