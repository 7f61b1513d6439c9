#pragma once

#include "short_bytes.hpp"
#include "utf8_checkers.hpp"

#include <cstddef>
#include <span>

// The checker the program calls, and the choice among the checkers behind it.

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
