#include "input.hpp"

#include "error.hpp"
#include "short_bytes.hpp"
#include "system_io.hpp"
#include "utf8_stream.hpp"

#include <mutex>
#include <unistd.h>

namespace {

constexpr unsigned char kLineEnd = '\n';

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

int Input::refill() noexcept {
    begin_ = 0;
    const int error = read_retrying(fd_, buffer_, kReadAheadSize, end_);
    // A descriptor that is not open has nothing to give: that is the end of its input.
    return error == kNotOpen ? kNoError : error;
}

Input::TakeResult Input::take(LineBuffer& line) noexcept {
    if (begin_ == end_) {
        const int error = refill();
        if (error != kNoError || end_ == 0) {
            return {error, Appended::nothing, nullptr, 0};
        }
    }
    const unsigned char* next = buffer_ + begin_;
    const std::size_t taken = line_part(next, end_ - begin_);
    if (!line.append(next, taken)) {
        return {kOutOfMemory, Appended::nothing, nullptr, 0};
    }
    begin_ += taken;
    // The copy in the read-ahead is the one just read, and so the one still in cache.
    return {kNoError, next[taken - 1] == kLineEnd ? Appended::through_line_end : Appended::piece,
            next, taken};
}

ReadResult Input::read_line(LineBuffer& line) {
    const std::lock_guard guard(lock_);
    const std::size_t start = line.size();
    Utf8Stream check;
    for (;;) {
        const TakeResult took = take(line);
        if (took.error != kNoError) {
            return fail_read(line, start, took.error);
        }
        if (took.appended == Appended::piece) {
            // The line goes on in the next refill.
            if (!check.add(took.bytes, took.size)) {
                return fail_read(line, start, kInvalidUtf8);
            }
            continue;
        }
        if (!check.finish(took.bytes, took.size)) {
            return fail_read(line, start, kInvalidUtf8);
        }
        break;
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
