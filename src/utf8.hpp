#pragma once

#include "short_bytes.hpp"

#include <cstddef>
#include <span>

// Each checker answers whether the bytes are well-formed UTF-8 as the Unicode standard defines
// it: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence at the end.

// Whether the byte continues a multi-byte character (10xxxxxx) rather than starting one.
constexpr bool is_utf8_continuation(unsigned char byte) noexcept { return (byte & 0xC0) == 0x80; }

// What a character's first byte allows: its length in bytes (0 when the byte cannot start one),
// and the range of its second byte. The second byte is the one place where the lead narrows what
// may follow: E0 and F0 exclude overlong forms, ED excludes surrogates, F4 caps at U+10FFFF.
struct Utf8Lead {
    std::size_t length;
    unsigned char second_low;
    unsigned char second_high;
};

constexpr Utf8Lead describe_utf8_lead(unsigned char lead) noexcept {
    if (lead < 0x80) {
        return {1, 0x00, 0x00};
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {2, 0x80, 0xBF};
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return {3, static_cast<unsigned char>(lead == 0xE0 ? 0xA0 : 0x80),
                static_cast<unsigned char>(lead == 0xED ? 0x9F : 0xBF)};
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return {4, static_cast<unsigned char>(lead == 0xF0 ? 0x90 : 0x80),
                static_cast<unsigned char>(lead == 0xF4 ? 0x8F : 0xBF)};
    }
    return {0, 0x00, 0x00};
}

using Utf8Check = bool (*)(const unsigned char* bytes, std::size_t size) noexcept;

// One checker: its name in tests and benchmarks, the function, and whether this processor
// runs it.
struct Utf8Checker {
    const char* name;
    Utf8Check check;
    bool (*is_available)() noexcept;
};

// Every checker built for this processor, fastest first; the last, the reference, runs anywhere.
std::span<const Utf8Checker> utf8_checkers() noexcept;

// The first of `candidates` that this processor runs; the last candidate must run anywhere.
const Utf8Checker& choose_utf8_checker(std::span<const Utf8Checker> candidates) noexcept;

// Forgets the choice, so that the next check makes it again. For tests: the program chooses once.
void reset_utf8_choice() noexcept;

// The fastest checker this processor runs, chosen on first use; is_valid_utf8 calls it. Text
// under 64 bytes goes to the reference, as a vector checker's set-up would cost more.
bool is_valid_utf8_chosen(const unsigned char* bytes, std::size_t size) noexcept;

// The checker to call: short ASCII text, most lines typed, is settled inline.
inline bool is_valid_utf8(const unsigned char* bytes, std::size_t size) noexcept {
    return short_bytes::is_short_ascii(bytes, size) || is_valid_utf8_chosen(bytes, size);
}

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
