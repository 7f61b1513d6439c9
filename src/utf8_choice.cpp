// The list of checkers, and which of them serves is_valid_utf8: the fastest one that this
// processor runs.
#include "utf8.hpp"

#include <atomic>

#if defined(__x86_64__)
#include <cpuid.h>
#endif

namespace {

// Below this size the vector set-up costs more than it saves.
constexpr std::size_t kShortInput = 64;

bool is_always_available() noexcept { return true; }

constexpr Utf8Checker kCheckers[] = {
#if defined(__x86_64__)
    {"avx2", is_valid_utf8_avx2, is_avx2_available},
    {"sse2", is_valid_utf8_sse2_ascii_prefix, is_always_available},
#endif
    {"scalar", is_valid_utf8_scalar, is_always_available},
};

bool choose_and_check(const unsigned char* bytes, std::size_t size) noexcept;

// Constant-initialised, so choosing costs no static constructor; the first call replaces it.
// Threads that race to choose all store the same checker, so relaxed order is enough.
constinit std::atomic<Utf8Check> chosen_checker = choose_and_check;

bool choose_and_check(const unsigned char* bytes, std::size_t size) noexcept {
    const Utf8Check check = choose_utf8_checker(kCheckers).check;
    chosen_checker.store(check, std::memory_order_relaxed);
    return check(bytes, size);
}

} // namespace

#if defined(__x86_64__)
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
#endif

std::span<const Utf8Checker> utf8_checkers() noexcept { return kCheckers; }

const Utf8Checker& choose_utf8_checker(std::span<const Utf8Checker> candidates) noexcept {
    for (const Utf8Checker& candidate : candidates.first(candidates.size() - 1)) {
        if (candidate.is_available()) {
            return candidate;
        }
    }
    return candidates.back();
}

void reset_utf8_choice() noexcept {
    chosen_checker.store(choose_and_check, std::memory_order_relaxed);
}

bool is_valid_utf8_chosen(const unsigned char* bytes, std::size_t size) noexcept {
    if (size < kShortInput) {
        return is_valid_utf8_scalar(bytes, size);
    }
    return chosen_checker.load(std::memory_order_relaxed)(bytes, size);
}
