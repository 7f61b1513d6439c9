#pragma once

#include "utf8.hpp"

#include <cstddef>

// Checks UTF-8 text that arrives in pieces, with the verdict that checking it whole would give.
// Each piece is checked up to its last character start while it is still in cache; the
// character from there on may be unfinished, so it is carried over and judged together with
// the bytes that complete it.
class Utf8Stream {
  public:
    static constexpr std::size_t kLongestCharacter = 4;

    // Checks a piece that more text follows. Returns false as soon as the text so far cannot
    // begin valid UTF-8, the unfinished character at its end included: a byte that starts no
    // character, or a second byte out of its lead's range, fails here and now; a character that
    // more continuations may still complete is carried.
    bool add(const unsigned char* bytes, std::size_t size) noexcept;

    // Checks the last piece, which may be empty; returns whether the whole text is valid. The
    // checker is then ready for new text.
    bool finish(const unsigned char* bytes, std::size_t size) noexcept {
        if (carried_size_ == 0) [[likely]] {
            return is_valid_utf8(bytes, size);
        }
        return finish_carried(bytes, size);
    }

  private:
    bool finish_carried(const unsigned char* bytes, std::size_t size) noexcept;
    // Moves the continuation bytes that open a piece into the carried character, as many as it
    // has room for; returns how many it took.
    std::size_t extend_carried(const unsigned char* bytes, std::size_t size) noexcept;
    // Returns whether the carried bytes may still begin valid text; forgets them when not.
    bool keep_if_beginning() noexcept;

    unsigned char carried_[kLongestCharacter] = {};
    std::size_t carried_size_ = 0;
};
