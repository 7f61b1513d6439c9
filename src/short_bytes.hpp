#pragma once

// Helpers for the few-byte pieces that every turn handles: a library call costs more than the
// work for them, so short sizes are done inline with overlapping word-sized loads and stores.
// The smallest sizes are tested first, as they are the common ones.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace short_bytes {

template <typename Word>
inline Word load(const unsigned char* at) noexcept {
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

template <typename Word>
inline void store(unsigned char* at, Word word) noexcept {
    std::memcpy(at, &word, sizeof word);
}

// Copies the first and the last word of `size` bytes, which covers every size from one word to
// two. Both are loaded before either is stored.
template <typename Word>
inline void copy_ends(unsigned char* out, const unsigned char* in, std::size_t size) noexcept {
    const Word head = load<Word>(in);
    const Word tail = load<Word>(in + size - sizeof(Word));
    store(out, head);
    store(out + size - sizeof(Word), tail);
}

struct Block16 {
    std::uint64_t low;
    std::uint64_t high;
};

// Copies `size` bytes; the ranges must not overlap.
inline void copy(void* to, const void* from, std::size_t size) noexcept {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    if (size < 4) {
        // Spelled out: the compiler would turn a byte loop back into a library call.
        if (size != 0) {
            const unsigned char first = in[0];
            const unsigned char middle = in[size / 2];
            const unsigned char last = in[size - 1];
            out[0] = first;
            out[size / 2] = middle;
            out[size - 1] = last;
        }
    } else if (size < 8) {
        copy_ends<std::uint32_t>(out, in, size);
    } else if (size <= 16) {
        copy_ends<std::uint64_t>(out, in, size);
    } else if (size <= 32) {
        copy_ends<Block16>(out, in, size);
    } else {
        std::memcpy(out, in, size);
    }
}

inline constexpr std::uint64_t kOnes = 0x0101010101010101U;
inline constexpr std::uint64_t kHighs = 0x8080808080808080U;

// Whether any byte of the word is zero (the classic bit trick; exact, not an estimate).
template <typename Word>
inline bool has_zero_byte(Word word) noexcept {
    return ((word - static_cast<Word>(kOnes)) & ~word & static_cast<Word>(kHighs)) != 0;
}

template <typename Word>
inline bool ends_contain(const unsigned char* bytes, std::size_t size,
                         unsigned char byte) noexcept {
    const auto pattern = static_cast<Word>(kOnes * byte);
    return has_zero_byte<Word>(load<Word>(bytes) ^ pattern) ||
           has_zero_byte<Word>(load<Word>(bytes + size - sizeof(Word)) ^ pattern);
}

// Whether `byte` occurs among the `size` bytes.
inline bool contains(const unsigned char* bytes, std::size_t size, unsigned char byte) noexcept {
    if (size < 4) {
        return (size > 0 && bytes[0] == byte) || (size > 1 && bytes[1] == byte) ||
               (size > 2 && bytes[2] == byte);
    }
    if (size < 8) {
        return ends_contain<std::uint32_t>(bytes, size, byte);
    }
    if (size <= 16) {
        return ends_contain<std::uint64_t>(bytes, size, byte);
    }
    return std::memchr(bytes, byte, size) != nullptr;
}

// Whether all `size` bytes are ASCII, for size <= 16; larger sizes answer false.
inline bool is_short_ascii(const unsigned char* bytes, std::size_t size) noexcept {
    if (size < 4) {
        return ((size > 0 ? bytes[0] : 0) | (size > 1 ? bytes[1] : 0) | (size > 2 ? bytes[2] : 0)) <
               0x80;
    }
    if (size < 8) {
        return ((load<std::uint32_t>(bytes) | load<std::uint32_t>(bytes + size - 4)) &
                static_cast<std::uint32_t>(kHighs)) == 0;
    }
    if (size <= 16) {
        return ((load<std::uint64_t>(bytes) | load<std::uint64_t>(bytes + size - 8)) & kHighs) == 0;
    }
    return false;
}

// The word at `at` with its first byte in memory as its lowest, whatever the machine's byte
// order: a little-endian load, which costs nothing on a little-endian machine.
inline std::uint64_t load_first_lowest(const unsigned char* at) noexcept {
    const auto word = load<std::uint64_t>(at);
    if constexpr (std::endian::native == std::endian::big) {
        return __builtin_bswap64(word);
    }
    return word;
}

// The offset of the first `byte` among the `size` bytes, or `size` when there is none.
inline std::size_t find(const unsigned char* bytes, std::size_t size, unsigned char byte) noexcept {
    if (size >= 8) {
        // The lowest flagged byte of the bit trick is exact: the borrow out of a true match raises
        // false flags only in the bytes above it (on `byte ^ 1`), which come later in memory.
        const std::uint64_t word = load_first_lowest(bytes) ^ (kOnes * byte);
        const std::uint64_t flags = (word - kOnes) & ~word & kHighs;
        if (flags != 0) {
            return static_cast<std::size_t>(__builtin_ctzll(flags)) / 8;
        }
    }
    if (size == 0) {
        return 0;
    }
    const void* found = std::memchr(bytes, byte, size);
    return found == nullptr
               ? size
               : static_cast<std::size_t>(static_cast<const unsigned char*>(found) - bytes);
}

} // namespace short_bytes
