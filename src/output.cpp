#include "output.hpp"

#include "error.hpp"
#include "system_io.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

int Output::write(std::initializer_list<std::string_view> pieces) {
    const std::lock_guard guard(mutex_);
    for (const std::string_view piece : pieces) {
        const int error = put(piece);
        if (error != kNoError) {
            return error;
        }
    }
    return kNoError;
}

int Output::put(std::string_view piece) noexcept {
    if (piece.empty()) {
        return kNoError;
    }
    const void* last_end = ::memrchr(piece.data(), '\n', piece.size());
    if (last_end == nullptr) {
        return hold(piece);
    }
    const auto through =
        static_cast<std::size_t>(static_cast<const char*>(last_end) - piece.data()) + 1;
    int error = kNoError;
    if (used_ != 0 && through <= kBufferSize - used_) {
        // Joined to what the buffer holds, the text goes out in one write.
        std::memcpy(buffer_ + used_, piece.data(), through);
        used_ += through;
        error = flush();
    } else {
        error = flush();
        if (error == kNoError) {
            error = pass(piece.data(), through);
        }
    }
    if (error != kNoError) {
        return error;
    }
    return hold(piece.substr(through));
}

int Output::hold(std::string_view text) noexcept {
    if (text.size() > kBufferSize - used_) {
        const int error = flush();
        if (error != kNoError) {
            return error;
        }
        if (text.size() > kBufferSize) {
            return pass(text.data(), text.size());
        }
    }
    if (!text.empty()) {
        std::memcpy(buffer_ + used_, text.data(), text.size());
        used_ += text.size();
    }
    return kNoError;
}

int Output::pass(const char* data, std::size_t size) const noexcept {
    const int error = write_fully(fd_, data, size);
    // A descriptor that is not open has nowhere to put the text; that is no failure.
    return error == EBADF ? kNoError : error;
}

int Output::flush() noexcept {
    if (used_ == 0) {
        return kNoError;
    }
    const std::size_t size = used_;
    used_ = 0;
    return pass(buffer_, size);
}

Output& standard_output() noexcept {
    // Constant-initialised: no guard and no constructor run at start.
    static Output output(STDOUT_FILENO);
    return output;
}
