#include "utf8_checkers.hpp"

#include <emmintrin.h>

// Only the ASCII that opens the text is skipped, so mixed text is checked at the reference's
// speed: this is the fallback for processors without AVX2, which hold the fast path for it.
bool is_valid_utf8_sse2_ascii_prefix(const unsigned char* bytes, std::size_t size) noexcept {
    constexpr std::size_t kVector = 16;
    std::size_t at = 0;
    while (size - at >= kVector) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        if (_mm_movemask_epi8(chunk) != 0) {
            break;
        }
        at += kVector;
    }
    // An all-ASCII prefix ends on a character boundary, so the rest stands on its own.
    return is_valid_utf8_scalar(bytes + at, size - at);
}
