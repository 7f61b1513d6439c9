#include "utf8_stream.hpp"

#include "utf8_checkers.hpp"
#include "utf8_lead.hpp"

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

// Whether the carried bytes, one character's first byte and continuations after it, are a whole
// character or may still become one. Anything else fails now: no byte to come can mend it.
bool is_utf8_beginning(const unsigned char* bytes, std::size_t size) noexcept {
    const Utf8Lead lead = describe_utf8_lead(bytes[0]);
    if (size > lead.length) {
        return false;
    }
    return size < 2 || (bytes[1] >= lead.second_low && bytes[1] <= lead.second_high);
}

} // namespace

bool Utf8Stream::add(const unsigned char* bytes, std::size_t size) noexcept {
    if (carried_size_ > 0) {
        const std::size_t taken = extend_carried(bytes, size);
        if (taken == size && carried_size_ < kLongestCharacter) {
            // The character may go on in the next piece, unless it cannot.
            return keep_if_beginning();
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
    return keep_if_beginning();
}

bool Utf8Stream::keep_if_beginning() noexcept {
    if (carried_size_ == 0 || is_utf8_beginning(carried_, carried_size_)) {
        return true;
    }
    carried_size_ = 0;
    return false;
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
