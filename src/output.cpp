#include "output.hpp"

#include "error.hpp"
#include "system_io.hpp"

#include <cstring>
#include <unistd.h>

// The buffer and the piece up to its last line end go out in one call, so that a line is never
// split between two writes that another writer sharing the descriptor could come between.
int Output::put_overflowing(std::string_view piece) noexcept {
    const void* last_end = ::memrchr(piece.data(), '\n', piece.size());
    std::size_t through =
        last_end == nullptr
            ? 0
            : static_cast<std::size_t>(static_cast<const char*>(last_end) - piece.data()) + 1;
    if (piece.size() - through > kBufferSize) {
        through = piece.size(); // the rest cannot wait in the buffer either
    }
    const int error =
        unless_not_open(write_both_fully(fd_, {buffer_, used_}, {piece.data(), through}));
    used_ = 0;
    if (error != kNoError) {
        return error;
    }
    // Not substr, which could throw and so would bring in the C++ runtime library.
    used_ = piece.size() - through;
    std::memcpy(buffer_, piece.data() + through, used_);
    return kNoError;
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
