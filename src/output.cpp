#include "output.hpp"

#include "error.hpp"
#include "system_io.hpp"

#include <cstring>
#include <unistd.h>

int Output::put_large(std::string_view piece) noexcept {
    // What the buffer holds goes first, so that the text keeps its order.
    const int error = flush_through(used_);
    if (error != kNoError) {
        return error;
    }
    if (piece.size() > kBufferSize) {
        return pass(piece.data(), piece.size());
    }
    return put(piece);
}

int Output::pass_line_ends(const char* start, std::size_t size) noexcept {
    const void* last_end = ::memrchr(start, '\n', size);
    if (last_end == nullptr) {
        return kNoError;
    }
    return flush_through(static_cast<std::size_t>(static_cast<const char*>(last_end) - buffer_) +
                         1);
}

int Output::flush_part(std::size_t end) noexcept {
    if (end == 0) {
        return kNoError;
    }
    const int error = pass(buffer_, end);
    used_ -= end;
    std::memmove(buffer_, buffer_ + end, used_);
    return error;
}

int Output::pass(const char* data, std::size_t size) const noexcept {
    const int error = write_fully(fd_, data, size);
    // A descriptor that is not open has nowhere to put the text; that is no failure.
    return error == kNotOpen ? kNoError : error;
}

Output& standard_output() noexcept {
    // Constant-initialised: no guard and no constructor run at start.
    static Output output(STDOUT_FILENO);
    return output;
}
