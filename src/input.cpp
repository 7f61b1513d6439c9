#include "input.hpp"

#include "error.hpp"
#include "short_bytes.hpp"
#include "system_io.hpp"
#include "utf8.hpp"

#include <cerrno>
#include <mutex>
#include <unistd.h>

namespace {

constexpr unsigned char kLineEnd = '\n';
constexpr std::size_t kLongestCharacter = 4;

bool is_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// Returns how many leading bytes can be checked without the bytes still to come: everything
// before the last character start among the final four bytes. Checking text in pieces cut
// before a non-continuation byte gives the same verdict as checking it whole.
std::size_t checkable_prefix(const unsigned char* bytes, std::size_t size) noexcept {
    const std::size_t stop = size > kLongestCharacter ? size - kLongestCharacter : 0;
    for (std::size_t at = size; at > stop; --at) {
        if (!is_continuation(bytes[at - 1])) {
            return at - 1;
        }
    }
    // Four continuations in a row are invalid wherever they stand, so check them now.
    return size >= kLongestCharacter ? size : 0;
}

ReadResult fail_read(LineBuffer& line, std::size_t start, int error) noexcept {
    line.truncate(start);
    return {ReadStatus::failed, error};
}

} // namespace

int Input::refill() noexcept {
    const ssize_t count = read_retrying(fd_, buffer_, kReadAheadSize);
    begin_ = 0;
    end_ = 0;
    if (count < 0) {
        return errno == EBADF ? kNoError : errno;
    }
    end_ = static_cast<std::size_t>(count);
    return kNoError;
}

ReadResult Input::read_line(LineBuffer& line) {
    const std::lock_guard guard(lock_);
    const std::size_t start = line.size();
    std::size_t checked = start;
    for (;;) {
        if (begin_ == end_) {
            const int error = refill();
            if (error != kNoError) {
                return fail_read(line, start, error);
            }
            if (begin_ == end_) {
                break;
            }
        }
        const unsigned char* next = buffer_ + begin_;
        const std::size_t available = end_ - begin_;
        const std::size_t before_end = short_bytes::find(next, available, kLineEnd);
        const bool has_end = before_end < available;
        const std::size_t taken = has_end ? before_end + 1 : available;
        if (!line.append(next, taken)) {
            return fail_read(line, start, kOutOfMemory);
        }
        begin_ += taken;
        if (has_end) {
            break;
        }
        // The line goes on in the next refill: check its whole characters while they are in
        // cache, and carry an unfinished one over.
        const unsigned char* unchecked = line.data() + checked;
        const std::size_t size = checkable_prefix(unchecked, line.size() - checked);
        if (!is_valid_utf8(unchecked, size)) {
            return fail_read(line, start, kInvalidUtf8);
        }
        checked += size;
    }
    if (!is_valid_utf8(line.data() + checked, line.size() - checked)) {
        return fail_read(line, start, kInvalidUtf8);
    }
    if (line.size() == start) {
        return {ReadStatus::end_of_input, kNoError};
    }
    return {ReadStatus::line, kNoError};
}

Input& standard_input() noexcept {
    // Constant-initialised: no guard and no constructor run at start.
    static Input input(STDIN_FILENO);
    return input;
}
