#pragma once

#include <cstddef>

// The rules of well-formed UTF-8 as the Unicode standard gives them, read by the reference
// checker and by the checker of text in pieces.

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
