#include "input.hpp"

#include "error.hpp"
#include "short_bytes.hpp"
#include "system_io.hpp"
#include "utf8.hpp"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

namespace {

constexpr unsigned char kLineEnd = '\n';
constexpr std::size_t kLongestCharacter = 4;

// Returns how many leading bytes can be checked without the bytes still to come: everything
// before the last character start among the final four bytes. Checking text in pieces cut
// before a non-continuation byte gives the same verdict as checking it whole.
std::size_t checkable_prefix(const unsigned char* bytes, std::size_t size) noexcept {
    const std::size_t stop = size > kLongestCharacter ? size - kLongestCharacter : 0;
    for (std::size_t at = size; at > stop; --at) {
        if (!is_utf8_continuation(bytes[at - 1])) {
            return at - 1;
        }
    }
    // Four continuations in a row are invalid wherever they stand, so check them now.
    return size >= kLongestCharacter ? size : 0;
}

// How many of the bytes belong to the current line: up to and including the first line end,
// or all of them.
std::size_t line_part(const unsigned char* bytes, std::size_t size) noexcept {
    const std::size_t before_end = short_bytes::find(bytes, size, kLineEnd);
    return before_end < size ? before_end + 1 : size;
}

ReadResult fail_read(LineBuffer& line, std::size_t start, int error) noexcept {
    line.truncate(start);
    return {ReadStatus::failed, error};
}

} // namespace

int Input::read_some(unsigned char* into, std::size_t& count) noexcept {
    const ssize_t got = read_retrying(fd_, into, kReadAheadSize);
    if (got < 0) {
        count = 0;
        return errno == EBADF ? kNoError : errno;
    }
    count = static_cast<std::size_t>(got);
    return kNoError;
}

Input::Step Input::take_buffered(LineBuffer& line) noexcept {
    if (begin_ == end_) {
        begin_ = 0;
        const int error = read_some(buffer_, end_);
        if (error != kNoError || end_ == 0) {
            return {error, Taken::end_of_input};
        }
    }
    const unsigned char* next = buffer_ + begin_;
    const std::size_t taken = line_part(next, end_ - begin_);
    if (!line.append(next, taken)) {
        return {kOutOfMemory, Taken::part};
    }
    begin_ += taken;
    return {kNoError, next[taken - 1] == kLineEnd ? Taken::line_end : Taken::part};
}

Input::Step Input::take_direct(LineBuffer& line) noexcept {
    unsigned char* space = line.reserve(kReadAheadSize);
    if (space == nullptr) {
        return {kOutOfMemory, Taken::part};
    }
    std::size_t count = 0;
    const int error = read_some(space, count);
    if (error != kNoError || count == 0) {
        return {error, Taken::end_of_input};
    }
    const std::size_t taken = line_part(space, count);
    line.commit(taken);
    // What came in beyond the line end stays for the next turns, as it would after a refill.
    begin_ = 0;
    end_ = count - taken;
    std::memcpy(buffer_, space + taken, end_);
    return {kNoError, space[taken - 1] == kLineEnd ? Taken::line_end : Taken::part};
}

ReadResult Input::read_line(LineBuffer& line) {
    const std::lock_guard guard(lock_);
    const std::size_t start = line.size();
    std::size_t checked = start;
    for (;;) {
        // Once a line is longer than a refill, the next refill reads straight into the line
        // instead: the same read, without copying every byte of a long line once more.
        const bool is_long = begin_ == end_ && line.size() - start >= kReadAheadSize;
        const Step step = is_long ? take_direct(line) : take_buffered(line);
        if (step.error != kNoError) {
            return fail_read(line, start, step.error);
        }
        if (step.taken != Taken::part) {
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
