#pragma once

#include <source_location>

// The place in the sources that raised a failure. std::source_location where the library has
// it; clang 14 with libstdc++ lacks it, so there the compiler's builtins stand in.
#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
struct SourcePlace {
    static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                         unsigned line = __builtin_LINE(),
                                         unsigned column = __builtin_COLUMN()) noexcept {
        return {file, line, column};
    }
    [[nodiscard]] constexpr const char* file_name() const noexcept { return file_; }
    [[nodiscard]] constexpr unsigned line() const noexcept { return line_; }
    [[nodiscard]] constexpr unsigned column() const noexcept { return column_; }

    const char* file_;
    unsigned line_;
    unsigned column_;
};
#endif
