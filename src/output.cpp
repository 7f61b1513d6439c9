#include "output.hpp"

#include "error.hpp"
#include "system_io.hpp"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace {

// How many bytes of `text` run through its first line end, or 0 when it has none.
std::size_t through_first_line_end(std::string_view text) noexcept {
    const void* end = std::memchr(text.data(), '\n', text.size());
    return end == nullptr
               ? 0
               : static_cast<std::size_t>(static_cast<const char*>(end) - text.data()) + 1;
}

// How many bytes of `text` run through its last line end, or 0 when it has none.
std::size_t through_last_line_end(std::string_view text) noexcept {
    const void* end = ::memrchr(text.data(), '\n', text.size());
    return end == nullptr
               ? 0
               : static_cast<std::size_t>(static_cast<const char*>(end) - text.data()) + 1;
}

// The first `size` bytes of `text` as one part of a writev. Not substr, which could throw and so
// would bring in the C++ runtime library.
iovec part(std::string_view text, std::size_t size) noexcept {
    return {const_cast<char*>(text.data()), size};
}
iovec part(std::string_view text) noexcept { return part(text, text.size()); }

} // namespace

int Output::put_overflowing(std::span<const std::string_view> step) noexcept {
    std::string_view piece = step.front();
    std::span<const std::string_view> rest = step.subspan(1);
    for (;;) {
        int error = kNoError;
        if (piece.size() > kBufferSize - used_) {
            error = send_overflowing(piece, rest);
        } else {
            error = put(piece);
            piece = {};
        }
        if (error != kNoError) {
            return error;
        }
        if (piece.empty()) {
            if (rest.empty()) {
                return kNoError;
            }
            piece = rest.front();
            rest = rest.subspan(1);
        }
    }
}

// The buffer and the piece go out in one call that ends at a line end, so that only the kernel
// splits a line between two writes that another writer sharing the descriptor could come
// between: a partial transfer, or Linux's cap of 0x7ffff000 bytes on one call.
int Output::send_overflowing(std::string_view& piece,
                             std::span<const std::string_view>& following) noexcept {
    iovec parts[kMostParts];
    std::size_t count = 0;
    parts[count++] = {buffer_, used_};
    const std::size_t through = through_last_line_end(piece);
    const auto ending = std::find_if(following.begin(), following.end(), [](std::string_view next) {
        return through_first_line_end(next) > 0;
    });
    if (through > 0 && piece.size() - through <= kBufferSize) {
        // The piece's own line end ends the call, and the rest waits in the buffer.
        parts[count++] = part(piece, through);
        piece.remove_prefix(through);
    } else if (ending != following.end()) {
        // Nothing of the piece can wait, so the call runs on to the step's next line end.
        parts[count++] = part(piece);
        for (auto next = following.begin(); next != ending; ++next) {
            parts[count++] = part(*next);
        }
        const std::size_t next_through = through_first_line_end(*ending);
        parts[count++] = part(*ending, next_through);
        piece = *ending;
        piece.remove_prefix(next_through);
        following = {ending + 1, following.end()};
    } else if (through == 0 && piece.size() <= kBufferSize) {
        // No line end follows in the step: the buffer makes room, and the piece waits in it.
    } else {
        // No line end follows, and the piece cannot wait: it goes out whole.
        parts[count++] = part(piece);
        piece = {};
    }
    const int error = unless_not_open(write_parts_fully(fd_, {parts, count}));
    used_ = 0;
    return error;
}

int Output::send_through_last_line_end(const char* start, std::size_t size) noexcept {
    const auto* last_end = static_cast<const char*>(::memrchr(start, '\n', size));
    const auto end = static_cast<std::size_t>(last_end - buffer_) + 1;
    const int error = unless_not_open(write_fully(fd_, buffer_, end));
    used_ -= end;
    std::memmove(buffer_, buffer_ + end, used_);
    return error;
}

Output& standard_output() noexcept {
    // Constant-initialised: no guard and no constructor run at start.
    static Output output(STDOUT_FILENO);
    return output;
}
