// Which checker serves is_valid_utf8: the fastest one that this processor runs.
#include "utf8.hpp"

#if defined(__x86_64__)
#include <cpuid.h>
#endif

#if defined(__x86_64__)

namespace {

// Below this size the vector set-up costs more than it saves.
constexpr std::size_t kShortInput = 64;

using Checker = bool (*)(const unsigned char*, std::size_t) noexcept;

bool choose_and_check(const unsigned char* bytes, std::size_t size) noexcept;

// Constant-initialised, so choosing costs no static constructor; the first call replaces it.
constinit Checker chosen_checker = choose_and_check;

bool choose_and_check(const unsigned char* bytes, std::size_t size) noexcept {
    chosen_checker = is_avx2_available() ? is_valid_utf8_avx2 : is_valid_utf8_sse2;
    return chosen_checker(bytes, size);
}

} // namespace

// Asked once, on the first check that needs it, rather than by the compiler's probe at start-up:
// CPUID can be slow where a virtual machine traps it. AVX2 is usable when the processor has it and
// the operating system saves the vector registers (XCR0's SSE and AVX bits).
bool is_avx2_available() noexcept {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) {
        return false;
    }
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    constexpr unsigned kVectorState = 0x6;
    if ((low & kVectorState) != kVectorState) {
        return false;
    }
    return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & bit_AVX2) != 0;
}

bool is_valid_utf8_chosen(const unsigned char* bytes, std::size_t size) noexcept {
    if (size < kShortInput) {
        return is_valid_utf8_scalar(bytes, size);
    }
    return chosen_checker(bytes, size);
}

#else

// No vector checker is built for this processor; the reference serves.
bool is_valid_utf8_chosen(const unsigned char* bytes, std::size_t size) noexcept {
    return is_valid_utf8_scalar(bytes, size);
}

#endif
