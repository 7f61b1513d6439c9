#pragma once

#include <cstddef>

// Each checker answers whether the bytes are well-formed UTF-8 as the Unicode standard defines
// it: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence at the end.

using Utf8Check = bool (*)(const unsigned char* bytes, std::size_t size) noexcept;

// One checker: its name in tests and benchmarks, the function, and whether this processor
// runs it.
struct Utf8Checker {
    const char* name;
    Utf8Check check;
    bool (*is_available)() noexcept;
};

// The reference: one character at a time, written to be obviously right.
bool is_valid_utf8_scalar(const unsigned char* bytes, std::size_t size) noexcept;

#if defined(__x86_64__)
// The vector checkers, built for x86-64 only.

// Skips the leading ASCII sixteen bytes at a time with SSE2, then leaves everything from the
// first other byte to the reference: fast on ASCII only.
bool is_valid_utf8_sse2_ascii_prefix(const unsigned char* bytes, std::size_t size) noexcept;

// Checks 64 bytes at a time with AVX2 lookup tables; call only where is_avx2_available().
bool is_valid_utf8_avx2(const unsigned char* bytes, std::size_t size) noexcept;

// Whether the processor and the operating system let is_valid_utf8_avx2 run.
bool is_avx2_available() noexcept;
#endif
