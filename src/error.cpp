#include "error.hpp"

#include <cstring>

const char* describe_error(int code) noexcept {
    switch (code) {
    case kInvalidUtf8:
        return "stream did not contain valid UTF-8";
    case kOutOfMemory:
        return "out of memory";
    case kWriteZero:
        return "write accepted no bytes";
    case kNotOpen:
        return "descriptor is not open";
    default:
        // The program never calls setlocale, so this is the C locale's English text.
        return std::strerror(code);
    }
}
