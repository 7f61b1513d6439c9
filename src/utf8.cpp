#include "utf8.hpp"

#include <emmintrin.h>
#include <sys/platform/x86.h>

namespace {

using Checker = bool (*)(const unsigned char*, std::size_t) noexcept;

bool choose_and_check(const unsigned char* bytes, std::size_t size) noexcept;

// Constant-initialised, so choosing costs no static constructor; the first call replaces it.
constinit Checker chosen_checker = choose_and_check;

bool choose_and_check(const unsigned char* bytes, std::size_t size) noexcept {
    chosen_checker = is_avx2_available() ? is_valid_utf8_avx2 : is_valid_utf8_sse2;
    return chosen_checker(bytes, size);
}

// Below this size the vector set-up costs more than it saves.
constexpr std::size_t kShortInput = 64;

} // namespace

// The C library has probed the processor already, before main; asking it costs no CPUID, which
// a virtual machine may trap at a price, and needs no start-up code of the compiler's.
bool is_avx2_available() noexcept { return CPU_FEATURE_ACTIVE(AVX2); }

bool is_valid_utf8_chosen(const unsigned char* bytes, std::size_t size) noexcept {
    if (size < kShortInput) {
        return is_valid_utf8_scalar(bytes, size);
    }
    return chosen_checker(bytes, size);
}

bool is_valid_utf8_sse2(const unsigned char* bytes, std::size_t size) noexcept {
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
