#pragma once

#include "short_bytes.hpp"

#include <cstddef>

// Each checker answers whether the bytes are well-formed UTF-8 as the Unicode standard defines
// it: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence at the end.

// Whether the byte continues a multi-byte character (10xxxxxx) rather than starting one.
constexpr bool is_utf8_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// The fastest checker this processor supports, chosen on first use; is_valid_utf8 calls it.
bool is_valid_utf8_chosen(const unsigned char* bytes, std::size_t size) noexcept;

// The checker to call: short ASCII text, most lines typed, is settled inline.
inline bool is_valid_utf8(const unsigned char* bytes, std::size_t size) noexcept {
    return short_bytes::is_short_ascii(bytes, size) || is_valid_utf8_chosen(bytes, size);
}

// The reference: one character at a time, written to be obviously right.
bool is_valid_utf8_scalar(const unsigned char* bytes, std::size_t size) noexcept;

#if defined(__x86_64__)
// The vector checkers, built for x86-64 only.

// Skips ASCII sixteen bytes at a time with SSE2, then finishes with the reference.
bool is_valid_utf8_sse2(const unsigned char* bytes, std::size_t size) noexcept;

// Checks 64 bytes at a time with AVX2 lookup tables; call only where is_avx2_available().
bool is_valid_utf8_avx2(const unsigned char* bytes, std::size_t size) noexcept;

// Whether the processor and the operating system let is_valid_utf8_avx2 run.
bool is_avx2_available() noexcept;
#endif
